#pragma once
// The View Contact window: one card's fields, read-only where they must not invite typing.

#include <QDialog>
#include <memory>

#include "store/store.h"

namespace Ui {
class TForm3;
}

class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget* owner = nullptr);
    ~TForm3() override;

    // Puts the card's fields into the controls (first name first, the note last).
    void ShowCard(const store::ContactCard& card);
    // "&Close".
    void Button4Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TForm3> ui;
};

extern TForm3* Form3;
