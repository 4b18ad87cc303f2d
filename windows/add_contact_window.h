#pragma once
// The Add Contact window: eleven entries and the "&Add" button that writes the card.

#include <memory>

#include "store/contacts_folder.h"
#include "windowkit/window_frame.h"

namespace Ui {
class TForm2;
}
namespace alerts {
class Prompter;
}
namespace appearance {
struct SchemeChoice;
}

class AddContactWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    // Writes the card into folder, which must outlive the window; its questions and errors
    // go to prompter; it shows the scheme.
    AddContactWindow(alerts::Prompter& prompter, const appearance::SchemeChoice& scheme,
                     const store::ContactsFolder& folder, QWidget* owner = nullptr);
    ~AddContactWindow() override;

    // The handlers of the layout's buttons: addClicked serves Button3 ("&Add"), cancelClicked
    // Button4 ("&Cancel").

    // Checks the names, builds the card in the card encoding (refusing text it can't hold),
    // asks before replacing one, writes it and closes. Errors go to the exception display and
    // leave the window open as it was.
    void addClicked();
    // Closes without writing.
    void cancelClicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddContact();
    // Keeps the note within its longest length, saying so when text is cut.
    void CutLongNote();
    void TextWasCut(int longest, const char* field);

    alerts::Prompter& prompter_;
    const store::ContactsFolder& folder_;
    std::unique_ptr<Ui::TForm2> ui;
};
