#pragma once
// "Seleção da Empresa", the program's main form: the company list, the
// timer that decides whether the user chooses at all, and the branch
// choice opened modally over the chosen company. Closing it ends the
// program. What it decides lives in EscolhaEmpresa.

#include "app/escolha_empresa.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPushButton;
class QTimer;

namespace krav {

class GradeDados;

/// Class name of the branch choice in the form registry.
inline const QString ClasseMenuFilial = QStringLiteral("TMenuFilial");

class TfoMenuEmpresa : public QWidget {
    Q_OBJECT
public:
    /// `argumentos`: the command line after the program's name; `leSenha`:
    /// where the launcher's password comes from (default: standard input).
    explicit TfoMenuEmpresa(QStringList argumentos = QCoreApplication::arguments().mid(1),
                            std::function<QString()> leSenha = {}, QWidget* pai = nullptr);
    ~TfoMenuEmpresa() override;

    EscolhaEmpresa& logica() { return l_; }

    GradeDados* DBGrid1 = nullptr;
    QPushButton* Button1 = nullptr; ///< "OK"
    QPushButton* Button2 = nullptr; ///< "Sair"
    QMenu* PopupMenu1 = nullptr;
    QAction* LocalizaEmpresa1 = nullptr;
    QTimer* Timer1 = nullptr;

    /// Left edge of the form while it waits for the timer, and when shown.
    static constexpr int EsquerdaOculta = -1000;
    static constexpr int EsquerdaVisivel = 162;

public slots:
    void FormShow();
    void Timer1Timer();
    /// The choice of the current row, then the branch choice.
    void Button1Click();
    void Button2Click();
    void LocalizaEmpresa1Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void FormClose();
    EscolhaEmpresa l_;
    QPointer<QDialog> menuFilial_;
};

/// Registers the company choice as the program's main form; the first
/// start of an installation without companies gets the demonstration
/// installation.
void registraEscolhaEmpresa();

} // namespace krav
