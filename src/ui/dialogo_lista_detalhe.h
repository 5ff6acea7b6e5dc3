#pragma once
// A modal window over one detail list (the detail-list frame's panel) and a
// closing button: the observation lines of an order item, its production
// forecast, the deposits of an order's items (typed in the cell). The
// closing button is kept off while a row is being edited; `podeFechar` may
// keep the window open.

#include "ui/lista_detalhe.h"

#include <QDialog>
#include <functional>
#include <utility>
#include <vector>

class QPushButton;

namespace krav {

class PainelListaDetalhe;

struct ConfigDialogoListaDetalhe {
    QString nome;    ///< the window's object name (the form's class name)
    QString titulo;
    std::vector<std::pair<QString, QString>> campos; ///< (field, caption) of the edits
    QStringList colunas;
    QString textoFechar = QStringLiteral("Fechar");
    bool incluir = true, excluir = true; ///< "Incluir" / "Excluir" offered
    /// Columns typed into in the grid's cell instead of through "Alterar"
    /// and the edits (GradeDados::setCamposEditaveis); with them the list
    /// offers no "Alterar", "Gravar" or "Cancelar".
    QStringList camposNaGrade;
    /// Asked on the closing button: false keeps the window open (it said why).
    std::function<bool(ListaDetalheLogica&)> podeFechar;
};

class DialogoListaDetalhe : public QDialog {
public:
    DialogoListaDetalhe(ConfigListaDetalhe lista, ConfigDialogoListaDetalhe janela, const QVariantList& mestre,
                        QWidget* parent = nullptr);
    ~DialogoListaDetalhe() override;
    ListaDetalheLogica& logica() { return logica_; }
    PainelListaDetalhe* Painel;
    QPushButton* BotaoFechar;

private:
    ListaDetalheLogica logica_;
    ConfigDialogoListaDetalhe janela_;
};

} // namespace krav
