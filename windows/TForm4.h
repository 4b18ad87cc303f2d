#pragma once
// The No iPod window shown after a failed discovery attempt: "&OK" checks again (6),
// "&Exit" ends the program (7). Neither is the cancel button: Esc does nothing, while Enter and
// the space bar press the focused one.

#include <memory>

#include "store/store.h"

#include "windows/window_frame.h"

namespace Ui {
class TForm4;
}

class TForm4 : public windows::ModalWindow {
    Q_OBJECT

public:
    explicit TForm4(QWidget* owner = nullptr);
    ~TForm4() override;

private:
    std::unique_ptr<Ui::TForm4> ui;
};

extern TForm4* Form4;

// Creates a No iPod window, runs it modally, destroys it and returns its modal result as the
// user's choice (6 OK, 7 Exit; any other result counts as OK).
store::NoIpodChoice PromptNoiPod();
