/*
 * Wraps editing, appending, posting, index changes and transactions on datasets so that failures
 * become questions or messages and a bool result. The single-step functions catch the error around
 * one dataset call and loop while the user wants to try again. GravaCadeia and
 * GravaComRegistroJunto put several writes in one transaction and speak to the user only after it
 * has ended, so no transaction stays open behind a dialog. UsaIndice is the exception: it lets
 * errors out, for use inside a chain.
 */
#include "services/registro.h"
#include "services/falha_gravacao.h"

#include "core/dialogos.h"
#include "data/dataset.h"
#include "services/tabelas_servicos.h"

#include <QElapsedTimer>
#include <QThread>
#include <exception>

namespace krav {

namespace {

// A Table gives its real table name; another kind of dataset has none, so its component name is
// shown instead.
QString nomeTabela(const DataSet& ds)
{
    if (auto* t = dynamic_cast<const Table*>(&ds))
        return t->TableName();
    return ds.Name;
}

// Failures in a row before the user is asked.
constexpr int FalhasSilenciosasInclusao = 20;
constexpr int FalhasSilenciosasIndice = 2;

} // namespace

bool PerguntaRegistroBloqueado()
{
    return dialogos().caixa(QStringLiteral("Existe outro usuário alterando este registro"),
                            QStringLiteral("Registro bloqueado"), Botao::Ok | Botao::Cancelar) == Botao::Ok;
}

bool TravaRegistro(DataSet& ds) { return TravaRegistro(ds, 0); }

bool TravaRegistro(DataSet& ds, int esperaMs)
{
    // The outer loop turns once per question to the user, the inner one once per silent attempt.
    // The timer is created in the outer loop, so answering OK grants a fresh wait of esperaMs.
    for (;;) {
        QElapsedTimer relogio;
        relogio.start();
        for (;;) {
            try {
                ds.Edit();
                return true;
            } catch (const std::exception& e) {
                // Only a record another cursor holds is worth the wait and
                // the question; anything else is told and ends the attempt.
                if (tipoErro(e) != TipoErroBanco::RegistroBloqueado) {
                    dialogos().erro(mensagemErro(e));
                    return false;
                }
            }
            // The test comes after the attempt, so there is at least one try. With esperaMs 0 the
            // elapsed time already meets the limit and the question follows the first refusal.
            if (relogio.elapsed() >= esperaMs)
                break;
            // The pause keeps the polling from hammering the database, but it also blocks the
            // calling thread, windows included.
            QThread::msleep(10);
        }
        if (!PerguntaRegistroBloqueado())
            return false;
    }
}

bool IncluiRegistro(DataSet& ds)
{
    int falhas = 0;
    for (;;) {
        try {
            ds.Append();
            return true;
        } catch (const std::exception&) {
        }
        // Failures 1 to 20 go straight back to Append; the 21st makes the test false and reaches
        // the question. The error itself is dropped, so the user sees only the fixed text.
        if (++falhas <= FalhasSilenciosasInclusao)
            continue;
        const Botao b = dialogos().caixa(QStringLiteral("Nao foi possivel incluir o registro, tentar novamente"),
                                         QStringLiteral("ERRO"), Botao::Ok | Botao::Cancelar);
        if (b != Botao::Ok)
            return false;
        falhas = 0;
    }
}

void mostraFalhaGravacao(const QString& tabela, const std::exception& e)
{
    const QString msg = mensagemErro(e);
    if (tipoErro(e) == TipoErroBanco::ChaveDuplicada)
        dialogos().informa(QStringLiteral("Registro ja existe - ") + msg + QStringLiteral("\rTabela : ") + tabela);
    else
        dialogos().erro(msg);
}

QString mensagemRegistroJaExiste(const QString& tabela)
{
    // The error object is built only to borrow its default message, so the text matches the one
    // shown for a real key violation.
    return QStringLiteral("Registro ja existe - ") + ErroChaveDuplicada().mensagem() + QStringLiteral("\rTabela : ") + tabela;
}

bool GravaRegistro(DataSet& ds)
{
    try {
        ds.Post();
        SalvaAlteracoesTabela(ds);
        return true;
    } catch (const std::exception& e) {
        mostraFalhaGravacao(nomeTabela(ds), e);
        return false;
    }
}

bool GravaCadeia(Banco& banco, const std::function<void(Transacao&)>& cadeia, std::initializer_list<DataSet*> cursores)
{
    // Finds the cursor whose Post most likely failed: the first one, in the order of the list,
    // still in edit or insert state. That makes the caller's list order matter when several are
    // open.
    auto emEdicao = [&]() -> DataSet* {
        for (DataSet* c : cursores)
            if (c->State() == dsEdit || c->State() == dsInsert)
                return c;
        return nullptr;
    };
    auto cancela = [&] {
        for (DataSet* c : cursores)
            c->Cancel();
    };
    for (;;) {
        try {
            // The transaction lives inside the try block, so leaving by exception destroys it
            // before a handler runs; the rollback precedes the cancels and the question.
            Transacao tr(banco);
            cadeia(tr);
            // Without this call the transaction would be undone when tr goes out of scope.
            tr.confirma();
            return true;
        } catch (const ErroRegistroBloqueado&) {
            cancela();
            const Botao b = dialogos().caixa(QStringLiteral("Existe outro usuário alterando este registro"),
                                             QStringLiteral("Registro bloqueado"), Botao::Ok | Botao::Cancelar);
            if (b != Botao::Ok)
                return false;
        } catch (const ErroBanco& e) {
            // The table name must be taken before cancela, which takes the cursors out of the edit
            // state that identifies the one that failed.
            DataSet* falhou = emEdicao();
            const QString tabela = falhou ? nomeTabela(*falhou) : QString();
            cancela();
            mostraFalhaGravacao(tabela, e);
            return false;
        } catch (...) {
            // Errors of other kinds, a silent stop among them, still release the cursors but
            // travel on to the caller without a message.
            cancela();
            throw;
        }
    }
}

void UsaIndice(Table& t, const QString& indice)
{
    if (t.Active() && t.IndexName().compare(indice, Qt::CaseInsensitive) == 0)
        return;
    t.Close();
    t.SetIndexName(indice);
    t.Open();
}

bool TrocaIndiceTabela(Table& t, const QString& indice)
{
    if (t.Active() && t.IndexName().compare(indice, Qt::CaseInsensitive) == 0)
        return true;
    int falhas = 0;
    for (;;) {
        try {
            // Closing first also clears whatever a failed earlier attempt left half done, so each
            // retry starts from the same state.
            t.Close();
            t.SetIndexName(indice);
            t.Open();
            return true;
        } catch (const std::exception&) {
        }
        // Failures 1 and 2 are retried silently and the third asks. Answering yes resets the
        // count, which allows two more silent retries.
        if (++falhas <= FalhasSilenciosasIndice)
            continue;
        const Botao b = dialogos().caixa(QStringLiteral("Impossivel mudar chave:") + indice
                                             + QStringLiteral(" do arquivo:") + t.TableName()
                                             + QStringLiteral(",tentar novamente"),
                                         QString(), Botao::Sim | Botao::Nao, TipoMensagem::Erro);
        if (b != Botao::Sim) {
            t.Close();
            dialogos().mostra(QStringLiteral("Sair do programa e entrar novamente"));
            return false;
        }
        falhas = 0;
    }
}

void SalvaAlteracoesTabela(DataSet& ds)
{
    if (auto* t = dynamic_cast<Table*>(&ds))
        t->FlushBuffers();
}

bool GravaComRegistroJunto(Table& t, const std::function<void()>& depois, const QString& falha)
{
    // The text is kept so the message can be shown after the try block, once the transaction is
    // gone and its locks with it.
    QString erro;
    try {
        Transacao tr(t.banco());
        t.Post();
        if (depois)
            depois();
        tr.confirma();
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    if (erro.isEmpty())
        return true;
    // When depois is what failed, Post has already put the table back in browse state and there is
    // nothing to cancel. The cursor still holds the values that were rolled back, which is why
    // Refresh follows in both cases.
    if (t.State() != dsBrowse)
        t.Cancel();
    t.Refresh();
    dialogos().erro(falha + erro);
    return false;
}

} // namespace krav
