#pragma once
// The window shown while the start-up creates its forms and modules. The
// user cannot close it: it goes away only when the start-up is done.

#include <QWidget>

namespace krav {

class TFormSplash : public QWidget {
    Q_OBJECT
public:
    explicit TFormSplash(QWidget* parent = nullptr);

    /// Shows the form centred and paints it at once, before the long
    /// creation sequence keeps the message loop from doing so.
    void mostraJa();
    /// Hides the form for good; the start-up frees it afterwards.
    void encerra();

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    bool podeFechar_ = false;
};

} // namespace krav
