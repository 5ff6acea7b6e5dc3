#pragma once
// The branch choice without its window: the branch list, and the "OK" that
// loads the chosen branch into the working context, asks for the day's cash
// opening where the branch keeps a till, opens the fiscal-printer port,
// settles an unfinished card payment and names the menu strip to show.
// TMenuFilial fills its combo box, hides itself around the strip and
// releases the port; tests drive this class directly.

#include "core/formularios.h"
#include "data/dataset.h"
#include "pos/tef_troca.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace krav {

class EscolhaFilial {
public:
    explicit EscolhaFilial(RegistroFormularios& registro = formularios());
    ~EscolhaFilial();
    EscolhaFilial(const EscolhaFilial&) = delete;
    EscolhaFilial& operator=(const EscolhaFilial&) = delete;

    /// The cash-control table, read for its last row.
    Table tbFechCaix;
    /// The closing value of the last cash-control row, proposed as the
    /// opening amount.
    double ValorFechamentoAnterior = 0;

    /// The operation-password prompt (37 to choose, 151 past a closed till).
    std::function<bool(int codigo)> autorizaSenha;
    /// Waits of the card-payment exchange (tests shorten them).
    TemposTef temposTef;

    /// The show: the stock-balance items cursor closed, the branch module's
    /// tables opened.
    void FormShow();
    /// Names of the branches, in table order, for the combo box.
    QStringList NomesFiliais();

    enum class Resultado {
        Nada,   ///< no such branch, or prompt 37 refused: still choosing
        Parou,  ///< the branch is loaded but no menu (closed till refused, card payment)
        Menu,   ///< show classeMenu()
    };
    /// "OK" for the branch named `nome`, in the fixed order of its steps.
    Resultado BotaoOKClick(const QString& nome);

    /// The branch passed its prompt: the dialog stays on it from now on.
    bool filialFixada() const { return filialFixada_; }
    /// The strip the last "OK" chose ("TFoMenuFatura", "TFoMenuFatLojas",
    /// "TFoMenuFatRulbem").
    const QString& classeMenu() const { return classeMenu_; }

    /// The close query: the fiscal-printer port this dialog opened is
    /// released.
    void FormCloseQuery();
    /// The close: the branch module's tables close.
    void FormClose();

private:
    bool controleCaixa();
    void abreAberturaCaixa(const QDate& dia);

    RegistroFormularios& registro_;
    bool filialFixada_ = false;
    bool portaAberta_ = false;
    QString modeloGravado_;
    QString classeMenu_;
};

} // namespace krav
