#pragma once
// Colour schemes: the scheme chosen, the exact-match rule, the pictures shown by every skinned
// window, the stored setting and the fonts the layouts are drawn for.

#include <array>
#include <string>
#include <string_view>

class QIcon;
class QLabel;
class QPixmap;
class QString;
class QWidget;

namespace appearance {

// The scheme names in the order of the main window's combo box: the one list of them, which
// the main window fills its combo box from and the build reads for the scheme pictures
// (resources/CMakeLists.txt).
inline constexpr std::array<std::string_view, 4> kSchemeNames{"Blue", "Pink", "Green", "Silver"};
// The scales the pictures are drawn at, in device pixels to the window's pixel, each with what
// its file name carries before the extension (":/pictures/GreenMain@1.5x.jpg"): the one list
// of them, which tools/artgen draws, resources/pictures.qrc embeds and the windows pick from.
// Qt itself only knows whole "@2x"-style ratios and would stretch those at 1.25 and 1.5.
struct PictureScale {
    double ratio;
    std::string_view suffix;
};
inline constexpr std::array<PictureScale, 4> kPictureScales{
    {{1.0, ""}, {1.25, "@1.25x"}, {1.5, "@1.5x"}, {2.0, "@2x"}}};

// The scheme of a first run, and of one whose stored setting can't be read.
inline constexpr std::string_view kDefaultScheme = "Green";

// The scheme the windows show, one for the program's run: made by its entry, loaded from the
// stored setting at start-up, changed by the main window's combo box, stored at close, and
// read by each window as it opens. Not validated: any text, even empty.
struct SchemeChoice {
    std::string name{kDefaultScheme};
};

// The scheme that the name equals exactly, or empty text when it equals none.
std::string MatchScheme(const std::string& name);

// Shows the scheme in one target of a window: the target's picture becomes a copy of the
// picture of the window's hidden holder named scheme + holderSuffix ("Green", "GreenHeader").
// When the scheme matches no name the target keeps what it shows.
void ApplyScheme(const SchemeChoice& scheme, QWidget& window, QLabel& target,
                 const QString& holderSuffix);
void ApplyScheme(const SchemeChoice& scheme, QWidget& window, QLabel& target);

// The layouts name a holder's picture file in this property rather than decoding it with the
// window: only the current scheme's pictures are ever shown, so the others are decoded when a
// scheme change first needs them.
inline constexpr char kPictureProperty[] = "picture";
// The holder whose picture a target shows, as ApplyScheme last set it.
inline constexpr char kShownHolderProperty[] = "shownHolder";

// The picture a holder carries for a screen of devicePixelRatio device pixels to the window's
// pixel: its pixmap, decoded from the file the holder names, drawn at the scale of
// kPictureScales that fits that ratio, on first use at that scale and kept in the holder from
// then on. Null when it has neither.
QPixmap HolderPicture(QLabel& holder, double devicePixelRatio = 1);

// The drawn scale for a device pixel ratio: the one equal to it, else the smallest above it
// (Qt scales it down smoothly), else the largest.
const PictureScale& PictureScaleFor(double devicePixelRatio);

// The program's icon, with the pictures drawn for every scale: the desktop takes the one that
// fits its screen.
QIcon ProgramIcon();

// A picture's file at a scale: ":/pictures/GreenMain.jpg" at 2 is ":/pictures/GreenMain@2x.jpg".
QString ScaledPictureFile(const QString& file, const PictureScale& scale);

// Loads the stored scheme into scheme; a first run stores scheme as it is ("Green" as made).
// A settings file that can't be read leaves "Green" chosen, is kept aside under a name that
// says so and raises an error naming it; the program goes on.
void LoadColourScheme(SchemeChoice& scheme);
// Stores the scheme.
void SaveColourScheme(const SchemeChoice& scheme);

// Starts, on a thread of its own, the part of RegisterFonts that needs no application object
// (the system's font configuration with Wine's folder added), so that it runs while the
// application object is made. Call at most once, before the application object exists and
// before any other font use; RegisterFonts waits for it.
void BeginRegisteringFonts();

// Registers the Tahoma and MS Sans Serif faces the layouts are drawn for, where the system
// lacks them. Call once after the application object exists and before any window.
void RegisterFonts();

// Gives a window the font its layout is drawn for: 8 points at 96 dots per inch (11 pixels),
// drawn from the faces' own hand-tuned bitmaps. Antialiased outlines of these faces lose their
// bold weight at this size. The controls name their face and inherit the rest. The window
// then follows the scale of the screen it is on (FollowScale).
void UseLayoutFont(QWidget& window);

// Keeps a window crisp at the device pixel ratio of its screen, now and whenever it moves to
// a screen of another: its pictures (scheme pictures shown through ApplyScheme, and labels
// that name their picture file in kPictureProperty) are the ones drawn for that scale, and its
// text is drawn from outlines, antialiased and unhinted, where there are no hand-tuned bitmaps
// (any ratio but 1). Wine's Tahoma Bold, which stands in where the system lacks Tahoma, has
// bitmaps in bold but outlines of regular weight: at those ratios bold Tahoma controls are
// drawn in the nearest face whose bold outlines are bold (DejaVu Sans Condensed), whose
// letters are no wider, so the windows' layout stays as it is.
void FollowScale(QWidget& window);

} // namespace appearance
