#pragma once
// "Observações dos itens da nota fiscal" (TfoObsItensNota): the numbered
// free-text lines of one invoice item, on the registry frame bound to the
// item's key. A new line takes the item's last number plus one; deleted
// numbers stay unused. The lines of a stored item are written at once; those
// of an item not yet stored wait in the station's work table and reach
// `ObsNotai` in the item's own write transaction (pendentes_item.h).

#include "ui/cadastro_base.h"

#include <QVariantList>

class QPlainTextEdit;
class QWidget;

namespace krav {

/// The item a dialog shows: its key (Filial, Num_Nota, Tipo_Nota,
/// Cod_Clifor, DT_ENTRADA, Num_Item) and what the caption names.
struct ItemObservado {
    QVariantList chave;
    QString descricao;
    /// Not yet stored: the lines go to the work table.
    bool pendente = false;
};

ConfigCadastro configObsItensNota(const ItemObservado& item);

class ObsItensLogica : public CadastroLogica {
public:
    ObsItensLogica(const ItemObservado& item, Banco* banco = nullptr);
    /// "Confirmar" of the text panel: one line per line of `texto`, each cut
    /// to the field's 55 characters, numbered on from the item's last; all
    /// written together. The number of lines written (none while a line is
    /// being edited).
    int confirmaTexto(const QString& texto);

protected:
    bool validaGravacao() override;
};

class TfoObsItensNota : public FormCadastro {
public:
    explicit TfoObsItensNota(const ItemObservado& item, QWidget* parent = nullptr);

    QPushButton* BotaoDigitarTexto = nullptr;
    QWidget* PTextoObsAutomatico = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

    void BotaoDigitarTextoClick();
    /// "Confirmar" and "Cancelar" of the text panel.
    void JvXPButton2Click();
    void JvXPButton3Click();

protected:
    void estadoMudou(bool editando) override;

private:
    void mostraPainelTexto(bool sim);
    QList<QWidget*> escondidos_; ///< what the text panel hid
};

/// The dialog on the movement module's current item.
void ObservacoesItemNota();

} // namespace krav
