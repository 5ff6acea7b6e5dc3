#pragma once
// The window side of the detail-list frame: the grid over the master's
// rows, the edits of the row and the buttons "Incluir", "Alterar",
// "Excluir", "Gravar", "Cancelar". Every decision is the logic's; the panel
// only enables the grid or the edits by the logic's state. Enter moves to
// the next control.

#include "ui/lista_detalhe.h"

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QPushButton;

namespace krav {

class EditDados;
class GradeDados;

class PainelListaDetalhe : public QWidget {
    Q_OBJECT
public:
    /// `campos`: (field, caption) of each edit; `colunas`: the grid's fields.
    PainelListaDetalhe(ListaDetalheLogica& logica, const std::vector<std::pair<QString, QString>>& campos,
                       const QStringList& colunas, QWidget* parent = nullptr);

    ListaDetalheLogica& logica() { return logica_; }
    GradeDados* Grade;
    QWidget* Edicao;
    QPushButton *BotaoIncluir, *BotaoAlterar, *BotaoExcluir, *BotaoGravar, *BotaoCancelar;
    EditDados* edit(const QString& campo) const;
    /// Unbound controls write their values here before the save.
    std::function<void()> antesDeGravar;

    void incluir();
    void alterar();
    void gravar();
    void cancelar();
    void excluir();
    void mostraEstado();

signals:
    void estadoMudou();

protected:
    bool eventFilter(QObject* alvo, QEvent* e) override;

private:
    ListaDetalheLogica& logica_;
    std::vector<EditDados*> edits_;
};

} // namespace krav
