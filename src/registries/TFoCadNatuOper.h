#pragma once
// "Tirvel - Cadastro de Natureza de Operação": the natures of operation
// (CFOP and complement) with the tax situations of their items. A registry
// on the common frame with a new-code dialog of its own (code and
// complement, posted at once), password 45 on "Alterar" and again on
// "Gravar", and a delete that asks password 46 and a reason.
//
// Other screens pick a nature through SelecionaNatureza: a screen of its
// own in selection mode, where a double click hands the row back.

#include "print/selecao_multipla.h"
#include "ui/cadastro_base.h"

#include <QDialog>
#include <optional>

class QLineEdit;

namespace krav {

ConfigCadastro configNatuOper();

/// The checks of a save, in order: the first empty list's message.
struct ListaObrigatoria {
    const char* campo;
    const char* mensagem;
};
const std::vector<ListaObrigatoria>& ListasObrigatoriasNatuOper();

class NatuOperLogica : public CadastroLogica {
public:
    explicit NatuOperLogica(Banco* banco = nullptr);

    /// True when a caller opened the screen to pick a nature.
    bool ModoSelecao = false;
    /// The row (code, complement) the list opens on.
    std::optional<QVariantList> posicaoInicial;

    bool FormShow() override;

    /// The code and complement typed in the new-code dialog: the row
    /// posted and put back in edit. A key that exists is told and nothing
    /// is left.
    bool incluiCodigo(const QString& codigo, const QString& complemento);
    /// The substitution nature (Nat_Subst, ComplSubst) exists; else told.
    bool confereNaturezaSubstituta();
    /// A double click on the grid: in selection mode the row goes into the
    /// working context (true: the screen closes); else "Alterar".
    bool duploClique();

    bool BotaoAlterarClick() override;

protected:
    bool validaGravacao() override;
    bool confirmaExclusao() override;

private:
    friend ConfigCadastro configNatuOper();
    QString motivo_;
};

/// The new-code dialog: "Natureza" and "Complemento".
class TfoIncNatuOper : public QDialog {
    Q_OBJECT
public:
    explicit TfoIncNatuOper(QWidget* parent = nullptr);
    QLineEdit* DBEdit1; ///< Natureza
    QLineEdit* DBEdit2; ///< Complemento
};

/// The look-up of the natures by code (the search button's).
PedidoSelecaoMultipla pedidoPesquisaNaturezas();
/// The look-up of the monthly GIA's exemption and "other" codes: only those
/// of the type the edit holds when it holds exactly "I" or "O".
PedidoSelecaoMultipla pedidoCodigoGia(const QString& texto);

class TFoCadNatuOper : public FormCadastro {
    Q_OBJECT
public:
    explicit TFoCadNatuOper(QWidget* parent = nullptr);
    NatuOperLogica& natureza() { return static_cast<NatuOperLogica&>(logica()); }

    QPushButton* BotaoPesquisa;       ///< beside the search edit
    QPushButton* BotaoPesquisaCodGia; ///< beside the GIA code
    /// Empties the search, lists by code and moves to the code looked up.
    void BotaoPesquisaClick();
    /// The GIA code looked up into the row being edited.
    void BotaoPesquisaCodGiaClick();

protected:
    void showEvent(QShowEvent* e) override;
};

/// Opens a screen of its own in selection mode on the nature (codigo,
/// complemento) and returns the pair double-clicked (also left in
/// NaturezaPesquisada and ComplementoNaturezaPesquisada); nothing when the
/// screen closed without a choice. An open registry is not disturbed.
std::optional<std::pair<int, QString>> SelecionaNatureza(QWidget* pai, int codigo, const QString& complemento);

} // namespace krav
