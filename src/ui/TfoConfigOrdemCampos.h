#pragma once
// "Configurar Ordem dos Campos": the editor of a screen's tab order. The
// caller fills the list with the fields' labels and names the file that
// holds the order; "Salvar" closes with `Confirmado` on, "Cancelar" with it
// off, "Restaurar" removes the file (the defaults apply from the screen's
// next opening) and closes with it off.

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace krav {

class OrdemTabulacao;

class TfoConfigOrdemCampos : public QDialog {
    Q_OBJECT
public:
    explicit TfoConfigOrdemCampos(QWidget* pai = nullptr);

    QListWidget* ListBox1;
    QPushButton *BtnNivelAcima, *BtnNivelAbaixo, *BtnSalvar, *BtnCancelar, *BtnRestaurar;
    /// The file the order is kept in.
    QString Arquivo;
    bool Confirmado = false;

    void preenche(const QStringList& rotulos);
    /// The labels in the order the user left them.
    QStringList rotulos() const;

    void BtnNivelAcimaClick();
    void BtnNivelAbaixoClick();
    void BtnRestaurarClick();

private:
    void move(int passo);
};

/// The configure flow every screen with a tab-order file shares: the editor
/// over `ordem`'s labels; when saved, the lines put in the chosen order and
/// written to the file in `diretorioIni` (a failure is shown). True when
/// saved: the caller applies the order at once.
bool ConfiguraOrdemTabulacao(OrdemTabulacao& ordem, const QString& diretorioIni, QWidget* pai = nullptr);

} // namespace krav
