/*
 * Edits the rows of one table that belong to the current master key. defineMestre narrows the
 * table to that key, and the include, alter, save, cancel and delete methods then work within that
 * range. They share modo_, which is "I" or "A" during an edit and empty otherwise; it changes only
 * through muda, which also notifies aoMudarEstado.
 */
#include "ui/lista_detalhe.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/sessao.h"
#include "services/copia.h"

namespace krav {

ListaDetalheLogica::ListaDetalheLogica(ConfigListaDetalhe cfg, Banco* banco)
    : cfg_(std::move(cfg)), tabela_(std::make_unique<Table>(cfg_.tabela, banco))
{
    // Master fields come first and the ordinal last, so SetRange can take the master values alone
    // and FindKey the same values plus an ordinal.
    tabela_->SetIndexFieldNames((cfg_.camposMestre + QStringList{cfg_.campoOrdinal}).join(QLatin1Char(';')));
    if (cfg_.antesGravar)
        tabela_->BeforePost = [this](DataSet& d) { cfg_.antesGravar(d); };
}

ListaDetalheLogica::~ListaDetalheLogica()
{
    if (editando())
        tabela_->Cancel();
}

void ListaDetalheLogica::defineMestre(const QVariantList& valores)
{
    // This must run before mestre_ is replaced: undoing a posted include looks its row up by the
    // old master's key.
    if (editando())
        cancelar();
    mestre_ = valores;
    tabela_->Close();
    if (valores.isEmpty())
        return;
    tabela_->SetRange(valores, valores);
    tabela_->Open();
}

bool ListaDetalheLogica::vazia()
{
    return !tabela_->Active() || tabela_->IsEmpty();
}

int ListaDetalheLogica::proximoOrdinal()
{
    QStringList cond;
    for (const QString& c : cfg_.camposMestre)
        cond << c + QStringLiteral(" = ?");
    Banco& b = tabela_->banco();
    // The master values fill the placeholders in camposMestre's order. With no rows MAX is NULL,
    // which converts to 0 and gives 1; ordinals 1, 2 and 5 give 6, so gaps are not refilled.
    const QVariant maior = b.escalar(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3")
                                         .arg(cfg_.campoOrdinal, b.nomeSql(cfg_.tabela), cond.join(QStringLiteral(" AND "))),
                                     mestre_);
    return int(maior.toLongLong()) + 1;
}

void ListaDetalheLogica::muda(const QString& modo)
{
    modo_ = modo;
    if (aoMudarEstado)
        aoMudarEstado();
}

bool ListaDetalheLogica::incluir()
{
    if (!temMestre() || editando())
        return false;
    try {
        const int ordinal = proximoOrdinal();
        Table& t = *tabela_;
        t.Append();
        // mestre_ needs at least as many values as camposMestre has fields, in the same order.
        for (int i = 0; i < cfg_.camposMestre.size(); ++i)
            t[cfg_.camposMestre[i]].SetValue(mestre_[i]);
        t[cfg_.campoOrdinal].SetValue(ordinal);
        if (cfg_.postaAoIncluir) {
            t.Post();
            // The ordinal is remembered only once the post has succeeded. The row is then found
            // again by its full key and put back in edit, so mode "I" here covers a row already in
            // the table.
            incluido_ = ordinal;
            t.FindKey(mestre_ + QVariantList{ordinal});
            t.Edit();
        }
    } catch (const ErroBanco& e) {
        if (tabela_->State() != dsBrowse)
            tabela_->Cancel();
        dialogos().erro(e.mensagem());
        return false;
    }
    muda(QStringLiteral("I"));
    return true;
}

bool ListaDetalheLogica::alterar()
{
    if (editando() || vazia())
        return false;
    try {
        tabela_->Edit();
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    muda(QStringLiteral("A"));
    return true;
}

bool ListaDetalheLogica::gravar()
{
    if (!editando())
        return false;
    Table& t = *tabela_;
    if (cfg_.valida) {
        const QString erro = cfg_.valida(t);
        if (!erro.isEmpty()) {
            dialogos().erro(erro);
            return false;
        }
    }
    // Read before muda clears modo_, because depoisGravar is told whether this was an include.
    const bool inclusao = modo_ == QLatin1String("I");
    try {
        t.Post();
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    muda(QString());
    if (cfg_.depoisGravar)
        cfg_.depoisGravar(t, inclusao);
    return true;
}

void ListaDetalheLogica::cancelar()
{
    if (!editando())
        return;
    Table& t = *tabela_;
    const bool inclusao = modo_ == QLatin1String("I");
    t.Cancel();
    // A row posted with its key at include time goes with the cancel.
    if (inclusao && cfg_.postaAoIncluir) {
        try {
            // Looking up the full key first ensures that the row deleted is the included one, not
            // whichever the cursor stands on after the cancel.
            if (t.FindKey(mestre_ + QVariantList{incluido_}))
                t.Delete();
        } catch (const ErroBanco& e) {
            dialogos().erro(e.mensagem());
        }
    }
    muda(QString());
}

bool ListaDetalheLogica::excluir()
{
    if (editando() || vazia())
        return false;
    // An empty question text skips the confirmation and deletes at once.
    if (!cfg_.perguntaExcluir.isEmpty() && dialogos().confirma(cfg_.perguntaExcluir) != Botao::Sim)
        return false;
    try {
        tabela_->Delete();
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    // The mode is already empty here; the call is made for its notification that the rows changed.
    muda(QString());
    return true;
}

void ListaDetalheLogica::copiaParaOutraEmpresa(QWidget* dono)
{
    if (cfg_.camposCopia.isEmpty() || editando() || vazia())
        return;
    try {
        // Values are gathered in camposCopia's order and joined with the same separator, so each
        // one lines up with its field name.
        QStringList valores;
        for (const QString& campo : cfg_.camposCopia.split(QLatin1Char('|')))
            valores << tabela_->FieldByName(campo).AsString();
        CopiaRegistroOutraEmpresa(dono, cfg_.camposCopia, valores.join(QLatin1Char('|')), cfg_.tabela, false, true);
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
    }
}

} // namespace krav
