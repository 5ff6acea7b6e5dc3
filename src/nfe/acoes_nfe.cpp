/*
 * Implements the electronic invoice actions of the invoicing screen, all working on the row where
 * the TNotas cursor stands. A typical action checks the permission, takes that row, tests its key
 * and state, starts the external manager and rereads the tables to see what changed. Because the
 * row is shared and can move or change during a call, the actions test it again after each reread.
 * registraAcoesNfe plugs the functions into the screen's action table and into the service that
 * records invoices, so it must run before those use them.
 */
#include "nfe/acoes_nfe.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "nfe/estorno_nfe.h"
#include "nfe/impressoes_apos_nfe.h"
#include "nfe/TfoInutilizarNumeroNf.h"
#include "nfe/pesquisa_nfe_referenciada.h"
#include "nfe/telas_nfe.h"
#include "services/log_sistema.h"
#include "services/programas_externos.h"
#include "services/registro.h"
#include "registries/nome_clifor.h"

namespace krav {

namespace {

Field& campo(Table& n, const char* nome) { return n[QLatin1String(nome)]; }
// Trimmed, so a field holding nothing but spaces counts as empty in every test below, the access
// key included.
QString texto(Table& n, const char* nome) { return campo(n, nome).AsString().trimmed(); }

/// The list's current document, or null when there is none.
Table* notaAtual(MovFaturaLogica& l)
{
    // Gives the module's own table and not a copy: after a reread or a search the same pointer
    // shows whatever row is current then.
    Table& n = l.moduloMovimento().TNotas;
    return n.Active() && !n.IsEmpty() ? &n : nullptr;
}

bool temChave(Table& n) { return !texto(n, "ChaveAcesso").isEmpty(); }
bool faturamento(Table& n) { return texto(n, "SISTEMA") == QLatin1String("F"); }

/// DANFE and e-mail: a key, and an invoicing document or a cancelled or
/// voided one.
bool podeImprimirDanfe(Table& n)
{
    // The key is required in each case. With one, a document outside SISTEMA "F" passes if it is
    // cancelled or voided and is turned away otherwise.
    const EstadoNfe e = estadoNfe(n);
    return temChave(n) && (faturamento(n) || e == EstadoNfe::Cancelada || e == EstadoNfe::Inutilizada);
}

QString nomeCliente(Banco& b, int filial, int cliente)
{
    b.garanteTabela(QStringLiteral("Clifor"));
    return NomeClifor(b, filial, cliente);
}

/// After a send or a synchronisation: a key without its protocol offers
/// the authorisation fetch.
void ofereceAutorizacao(MovFaturaLogica& l, Table& n)
{
    // The state is read from the row as it is in memory, so callers reread the header first.
    if (estadoNfe(n) != EstadoNfe::SemAutorizacao)
        return;
    if (dialogos().confirma(QString::fromUtf16(PerguntaAutorizacaoUso)) == Botao::Sim)
        BuscaAutorizacaoUsoNfe(l);
}

} // namespace

// ---- what the actions share ---------------------------------------------------

bool releCabecalhoNfe(Table& n)
{
    // A changed record is saved and an untouched edit is cancelled, so Refresh does not meet an
    // open edit. False means that the save failed; the refresh is then skipped and the user's
    // changes stay in the record.
    if (n.State() == dsEdit || n.State() == dsInsert) {
        if (n.Modified()) {
            if (!GravaRegistro(n))
                return false;
        } else {
            n.Cancel();
        }
    }
    n.Refresh();
    return true;
}

// Moves the list to document d, or shows erro and returns false. Pending edits are settled first,
// since changing the index or filter moves the cursor. When nothing is found, the branch filter
// and the new order stay in force.
bool localizaDocumentoNfe(MovFaturaLogica& l, const DocumentoNfe& d, const QString& erro)
{
    Table& n = l.moduloMovimento().TNotas;
    if (!releCabecalhoNfe(n) || !TrocaIndiceTabela(n, QString()))
        return false;
    n.SetFilter(QStringLiteral("Filial = ?"), {d.Filial});
    n.SetFiltered(true);
    l.tela().listaPorOrdem(QStringLiteral("Nota"));
    // All five fields are needed: goods and labour documents can share a number and differ only in
    // Tipo_Nota.
    if (n.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA"),
                 {d.Filial, d.Tipo_Nota, d.Num_Nota, d.Cod_Clifor, d.DT_ENTRADA}))
        return true;
    dialogos().erro(erro);
    return false;
}

void AtualizaNotasNfe(MovFaturaLogica& l)
{
    TDMMovPed& dm = l.moduloMovimento();
    if (!dm.TNotas.Active())
        return;
    releCabecalhoNfe(dm.TNotas);
    // The second table is refreshed only while browsing, so an edit under way there is not
    // disturbed.
    if (dm.TNotas_3.Active() && dm.TNotas_3.State() == dsBrowse)
        dm.TNotas_3.Refresh();
}

// The arguments are taken from the current row before the manager starts. The reread comes after
// the call, so that callers can judge the document's new state.
void executaOperacaoNfe(MovFaturaLogica& l, OperacaoNfe operacao)
{
    Table* n = notaAtual(l);
    if (!n)
        return;
    executaGerenciadorNfe(argumentosNfe(operacao, documentoNfe(*n)));
    AtualizaNotasNfe(l);
}

void auditoriaNfe(Table& n, const QString& texto, const QString& sufixo)
{
    const DocumentoNfe d = documentoNfe(n);
    QString nome;
    // The name is just an addition to the log line. If the database refuses the lookup, the name
    // stays empty and the entry is still written.
    try {
        nome = nomeCliente(n.banco(), d.Filial, d.Cod_Clifor);
    } catch (const ErroBanco&) {
    }
    const Contexto& ctx = contexto();
    // For number 120, type 1 and client 45 the text is followed by "  |Num 120 |Tipo 1 |Clifor 45
    // |", then the name and sufixo.
    GravaLogSistema(ctx.FilialAtual, QStringLiteral("foMovFatura"), QStringLiteral("E"), ctx.UsuarioAtual, QString(),
                    texto + QStringLiteral("  |Num ") + QString::number(d.Num_Nota) + QStringLiteral(" |Tipo ")
                        + QString::number(d.Tipo_Nota) + QStringLiteral(" |Clifor ") + QString::number(d.Cod_Clifor)
                        + QStringLiteral(" |") + nome + sufixo);
}

void BuscaAutorizacaoUsoNfe(MovFaturaLogica& l)
{
    executaOperacaoNfe(l, OperacaoNfe::ConsAutUsoNfe);
    // The row is fetched again because the operation has reread the list, which may now be empty;
    // in that case nothing is logged.
    if (Table* n = notaAtual(l))
        auditoriaNfe(*n, QStringLiteral("Acionar Busca Autorizaçãod e Uso NF-e"));
}

// ---- generate ---------------------------------------------------------------------

void btnGerarNfeClick(MovFaturaLogica& l)
{
    if (!l.temPermissao(QStringLiteral("AcessoGerenciadorNfeEmissao"), true))
        return;
    Table* atual = notaAtual(l);
    if (!atual)
        return;
    Table& n = *atual;
    // Taken before the synchronisation and kept as a copy, so the searches below still aim at the
    // chosen document after the cursor moves.
    const DocumentoNfe d = documentoNfe(n);
    // The manager reads the header as stored: what is being edited goes to
    // disk first, and the key it may already have sent is brought in.
    SincronizaChaveNfe(d.Filial, d.Num_Nota, d.Cod_Clifor, true, d.DT_ENTRADA);
    if (!releCabecalhoNfe(n))
        return;
    // A key without authorisation means that the document has already been sent. Fetching the
    // authorisation and leaving here avoids sending it a second time.
    if (estadoNfe(n) == EstadoNfe::SemAutorizacao && faturamento(n) && texto(n, "Emitente") == QLatin1String("P")) {
        dialogos().informa(QStringLiteral("Nota fiscal já foi enviada, porém não obteve autorização de uso, a seguir "
                                          "será feita uma tentativa de autorização..."));
        BuscaAutorizacaoUsoNfe(l);
        return;
    }
    if (d.Tipo_Nota == 2) {
        // The labour twin goes out as the goods document when there is one.
        if (!TrocaIndiceTabela(n, QString()))
            return;
        // With branch 1, number 120 and client 45, type 1 is tried first; if there is none, the
        // second search goes back to the type 2 document the user chose. The values follow the
        // column order of the index selected above.
        if (!n.FindKey({d.Filial, d.Num_Nota, 1, d.Cod_Clifor, d.DT_ENTRADA}))
            n.FindKey({d.Filial, d.Num_Nota, d.Tipo_Nota, d.Cod_Clifor, d.DT_ENTRADA});
    }
    // Tested on the row as it stands now: the synchronisation may have brought in a key, or the
    // cursor may have moved to the goods document, which may already have one.
    if (temChave(n) || !faturamento(n))
        return;
    executaOperacaoNfe(l, OperacaoNfe::Exec);
    // executaOperacaoNfe has already reread the header, so this sees the state left by the send.
    ofereceAutorizacao(l, n);
    if (l.EmiteBoletosAposNfe)
        OfereceImpressoesAposNfe(n);
    n.Refresh();
}

// Runs the same action as the button, so the permission and key checks there apply as well.
// Without a configuration file, or with a key already present, it does nothing.
void GeraNfeAutomatica(MovFaturaLogica& l)
{
    if (estadoMenuNfe(l).gerar)
        btnGerarNfeClick(l);
}

// ---- consult, DANFE, e-mail, authorisation -------------------------------------

void btnConsultaNfeClick(MovFaturaLogica& l)
{
    if (!l.temPermissao(QStringLiteral("AcessoGerenciadorNfeConsultas"), true))
        return;
    Table* n = notaAtual(l);
    if (n && temChave(*n))
        executaOperacaoNfe(l, OperacaoNfe::Cons);
}

void btnImprimeDanfeNfeClick(MovFaturaLogica& l)
{
    Table* n = notaAtual(l);
    if (n && podeImprimirDanfe(*n))
        executaOperacaoNfe(l, OperacaoNfe::ImpDanfe);
}

void btnEnviarEmailNfeClick(MovFaturaLogica& l)
{
    Table* n = notaAtual(l);
    if (n && podeImprimirDanfe(*n))
        executaOperacaoNfe(l, OperacaoNfe::EnvEmailDanfe);
}

void btnBuscaAutUsoNfeClick(MovFaturaLogica& l)
{
    Table* n = notaAtual(l);
    if (n && faturamento(*n) && temChave(*n))
        BuscaAutorizacaoUsoNfe(l);
}

void PerguntaDanfeImpressao(MovFaturaLogica& l)
{
    Table* n = notaAtual(l);
    // The key is tested before the question, so a document without one brings up no dialog.
    if (n && temChave(*n) && dialogos().confirma(QStringLiteral("Nota Eletrônica : Deseja imprimir Danfe ?")) == Botao::Sim)
        btnConsultaNfeClick(l);
}

// ---- synchronise, remove key ------------------------------------------------------

void btnSincronizarNfeClick(MovFaturaLogica& l)
{
    Table* atual = notaAtual(l);
    if (!atual)
        return;
    Table& n = *atual;
    const EstadoNfe e = estadoNfe(n);
    // One reason is enough to go on: SISTEMA "F", the Anulada mark, or a cancelled or voided
    // state. Only a document with none of them is left alone.
    if (!faturamento(n) && !campo(n, "Anulada").AsBoolean() && e != EstadoNfe::Cancelada && e != EstadoNfe::Inutilizada)
        return;
    const QString chave = texto(n, "ChaveAcesso"), protocolo = texto(n, "Protocolo");
    // The warning appears only when key and protocol are both present. With either one missing
    // there is still something to fetch, so the action goes on without asking.
    if (!chave.isEmpty() && !protocolo.isEmpty()
        && dialogos().confirma(QStringLiteral("A nf selecionada já possui chave de acesso e protocolo marcados :\rChave : ")
                               + chave + QStringLiteral("\rProtocolo : ") + protocolo
                               + QStringLiteral("\r\rDeseja continuar ???"))
               != Botao::Sim)
        return;
    // Logged before the synchronisation, so the attempt is on record even if the next step fails.
    auditoriaNfe(n, QStringLiteral("Acionar Sincronização de NF com NF-e"));
    const DocumentoNfe d = documentoNfe(n);
    SincronizaChaveNfe(d.Filial, d.Num_Nota, d.Cod_Clifor, false, d.DT_ENTRADA);
    // Brings the synchronised key into the row; without it the offer below would judge the old
    // state.
    releCabecalhoNfe(n);
    ofereceAutorizacao(l, n);
}

void RemoverChaveAcessoProtocoloClick(MovFaturaLogica& l)
{
    Table* n = notaAtual(l);
    if (!n || texto(*n, "Emitente") != QLatin1String("P"))
        return;
    // Any answer other than Sim, including a closed dialog, keeps the key.
    if (dialogos().confirma(QStringLiteral("Tem certeza que deseja remover a chave de acesso e a autorização de uso da nota "
                                           "selecionada???"))
        != Botao::Sim)
        return;
    const DocumentoNfe d = documentoNfe(*n);
    RemoveChaveNfe(d.Filial, d.Num_Nota, d.Cod_Clifor, d.DT_ENTRADA);
    // The removal is given the document's identification and not this row, so the header has to be
    // reread to show it.
    releCabecalhoNfe(*n);
}

// ---- voiding, logo, read-only release ---------------------------------------------

void btnInutilizaNumNfeClick(MovFaturaLogica& l)
{
    if (!l.temPermissao(QStringLiteral("AcessoGerenciadorNfeInutilzacao"), true))
        return;
    {
        // The inner block destroys the dialog before the lists are reread. Its result is not
        // looked at, so the reread also follows a cancel.
        TfoInutilizarNumeroNf d;
        dialogos().executa(d);
    }
    AtualizaNotasNfe(l);
}

void Image1Click(MovFaturaLogica&) { ChamaProgramaNfe(); }

bool TirarReadOnlyClick(MovFaturaLogica& l)
{
    // Other user levels get false, and nothing is logged or released.
    if (contexto().NivelUsuario != QLatin1String("SUP"))
        return false;
    const Contexto& ctx = contexto();
    // The entry is written before the grids are opened for editing, so the release does not happen
    // ahead of its record.
    GravaLogSistema(ctx.FilialAtual, QStringLiteral("foMovFatura"), QStringLiteral("E"), ctx.UsuarioAtual, QString(),
                    QStringLiteral("Liberação da edição direta das grades de notas e itens (Ctrl+Alt+E)"));
    l.tela().liberaEdicaoGrades();
    return true;
}

EstadoMenuNfe estadoMenuNfe(MovFaturaLogica& l)
{
    EstadoMenuNfe e;
    Table* n = notaAtual(l);
    if (!n)
        return e;
    // With a configuration file exactly one of consultar and gerar is true, depending on the key;
    // without one both are false. anular does not depend on the configuration. With no current
    // document the defaults of EstadoMenuNfe are returned as they are.
    const bool configurado = !ArquivoCfgNfe().isEmpty();
    e.consultar = configurado && temChave(*n);
    e.gerar = configurado && !temChave(*n);
    e.anular = !campo(*n, "Anulada").AsBoolean() && faturamento(*n);
    return e;
}

// ---- start-up -----------------------------------------------------------------------

void registraAcoesNfe()
{
    // A reference to the shared table: the assignments replace whatever the slots held before, so
    // the last registration wins.
    AcoesNfeFatura& a = acoesNfeFatura();
    a.GerarNfe = btnGerarNfeClick;
    a.ConsultaNfe = btnConsultaNfeClick;
    a.ImprimeDanfe = btnImprimeDanfeNfeClick;
    a.EnviarEmail = btnEnviarEmailNfeClick;
    a.BuscaAutUso = btnBuscaAutUsoNfeClick;
    a.Sincronizar = btnSincronizarNfeClick;
    a.InutilizaNumeros = btnInutilizaNumNfeClick;
    a.AnularCancelar = btnAnularCancelarNfeClick;
    a.RemoverChave = RemoverChaveAcessoProtocoloClick;
    a.ProgramaNfe = Image1Click;
    a.EstornoNfe = BotaoEstornoNFeClick;
    a.GerarCCe = JvXPButton2Click;
    a.ImportarItensXml = ImportarItensArquivoXmlClick;
    a.PerguntaDanfe = PerguntaDanfeImpressao;
    a.PesquisaNfeReferenciada = PesquisaNfeReferenciadaClick;
    a.LiberaGrades = TirarReadOnlyClick;
    a.estadoMenu = estadoMenuNfe;
    // This hook lets the recording of an invoice start the generation without calling this module
    // directly.
    servicosGravacaoNota().GeraNotaFiscalEletronica = GeraNfeAutomatica;
    registraTelasNfe();
}

} // namespace krav
