/*
 * Runs the receivables register: a client query drives a query of that client's receivables, and a
 * row can be included, edited, given an addendum number or deleted. abre must succeed first, since
 * the actions do nothing without its database. An include or edit loads valores, observacao and
 * the starting key and sets modo to "I" or "A"; the screen changes valores, and GravarClick checks
 * it and writes it under the receivable's lock. While modo is set, no other include, edit or
 * delete starts. Saving and cancelling both clear modo and reload the lists around the same key.
 */
#include "receivables/cadastro_duplicatas.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "receivables/baixas_sql.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/instalacoes_consultas.h"
#include "receivables/leitura_receber.h"
#include "receivables/tabelas_receber.h"
#include "services/duplica2.h"
#include "services/falha_gravacao.h"
#include "services/log_sistema.h"
#include "services/permissoes.h"
#include "services/senhas.h"

namespace krav {

namespace {

// The window name stored with each audit row this code writes.
const QString kJanela = QStringLiteral("FoCadastroDuplicatas");

// Calls the hook that marcoBaixa() returns, if one is set, with the name of the step just reached.
// GravarClick calls it inside its write, so the hook runs while the receivable is still locked.
void marco(const char* nome)
{
    if (marcoBaixa())
        marcoBaixa()(nome);
}

// A field absent from the map reads as an empty string, so the audit texts can be built from a
// half-filled map.
QString texto(const QVariantMap& v, const char* campo) { return v.value(QString::fromLatin1(campo)).toString(); }
// An absent or unreadable field gives an invalid date; callers test isValid() or compare it.
QDate data(const QVariantMap& v, const char* campo) { return v.value(QString::fromLatin1(campo)).toDate(); }
// An absent or null field becomes zero, which is why GravarClick can treat a zero value as one
// that was not filled in.
Moeda dinheiro(const QVariantMap& v, const char* campo) { return Moeda::deDouble(v.value(QString::fromLatin1(campo)).toDouble()); }

/// The audit row's common part.
QString resumo(const QVariantMap& v)
{
    return texto(v, "DUPLICATA") + QStringLiteral(" |CodClifor ") + texto(v, "Cod_Clifor") + QStringLiteral(" |Vencimento") +
           DateToStr(data(v, "DATA_VEN")) + QStringLiteral("|Valor: ") + FormatFloat(QStringLiteral("###,###,##0.00"), dinheiro(v, "VALOR"));
}

// The closing part of the audit text, shared by include, edit and delete.
QString resto(const QVariantMap& v)
{
    return QStringLiteral(" |Historico ") + texto(v, "Cod_Histo") + QStringLiteral(" |Banco ") + texto(v, "Cod_Banco") +
           QStringLiteral(" |Vendedor ") + texto(v, "Cod_Vend1") + QStringLiteral("|Obs ") + texto(v, "OBS1");
}

/// The row a dataset stands on, its fields named as the catalogue spells
/// them (engines may hand them back in another case).
QVariantMap linhaDuplicata(DataSet& ds)
{
    // Map keys are case-sensitive, so storing the catalogue's spelling is what lets lookups such
    // as "DATA_VEN" find their value. A column the catalogue doesn't know is dropped.
    const DefTabela& def = Catalogo::global().obtem(QStringLiteral("Duplicat"));
    QVariantMap v;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field& f = ds.Fields(i);
        if (const DefCampo* c = def.campo(f.FieldName()))
            v.insert(c->nome, f.Value());
    }
    return v;
}

} // namespace

// Returns the first reason to refuse an include, testing the client, then the date, then the
// document. An empty string means the include may go on; a document made only of spaces counts as
// blank.
QString recusaInclusao(bool clienteAtivo, const QDate& entrada, const QString& documento)
{
    if (!clienteAtivo)
        return QStringLiteral("Cliente/Fornecedor inativo");
    if (!entrada.isValid())
        return QStringLiteral("Data em branco.");
    if (documento.trimmed().isEmpty())
        return QStringLiteral("Documento em branco.");
    return QString();
}

// The state kept out of the class declaration: the two linked queries and what an open include or
// edit started from. banco stays null until abre succeeds, and the actions test it before touching
// the database.
struct CadastroDuplicatasLogica::Dados {
    Banco* banco = nullptr;
    Query clientes, duplicatas;
    /// The edit's starting values: the key, due date and value.
    std::optional<ChaveDuplicata> chave;
    // Filled by AlterarClick and compared in GravarClick, to tell whether the due date or value
    // changed and to put the old ones in the audit text. An include doesn't use them.
    QDate vencimentoAnterior;
    Moeda valorAnterior;
    bool mudouValor = false, mudouVencimento = false;
};

CadastroDuplicatasLogica::CadastroDuplicatasLogica() : d_(std::make_unique<Dados>()) {}
// Defined here because unique_ptr needs the complete Dados type to destroy it.
CadastroDuplicatasLogica::~CadastroDuplicatasLogica() = default;

// The caller gets the live query, not a copy: moving its current row reloads the receivables
// through AfterScroll.
Query& CadastroDuplicatasLogica::clientes() { return d_->clientes; }
Query& CadastroDuplicatasLogica::duplicatas() { return d_->duplicatas; }

// Returns false, leaving everything closed, when there is no company database. Otherwise it makes
// sure of the tables, prepares both queries and the lookup lists, and only then opens the clients.
bool CadastroDuplicatasLogica::abre()
{
    if (!temBancoEmpresa())
        return false;
    Banco& b = bancoEmpresa();
    d_->banco = &b;
    garanteTabelasReceber(b);
    b.garanteTabela(QStringLiteral("ObserDupli"));
    const Contexto& ctx = contexto();
    Query& c = d_->clientes;
    c.setBanco(&b);
    // The installation chooses whether clients are listed by trade name or by name; the code after
    // it keeps clients of equal name in a fixed order.
    c.SetSQL(QStringLiteral("SELECT Filial, Sistema, Cod_Clifor, Nome, Cod_Vend1, Fantasia, CGC, Ativo FROM Clifor WHERE Filial = :FIL "
                            "AND Sistema = :SIS ORDER BY ") +
             (instalacoes::listaPorFantasia(ctx.FatModNf) ? QStringLiteral("Fantasia, Cod_Clifor") : QStringLiteral("Nome, Cod_Clifor")));
    c.ParamByName(QStringLiteral("FIL"), ctx.FilialAtual);
    c.ParamByName(QStringLiteral("SIS"), ctx.SistemaDuplicata);
    // Set before Open, so any scroll from then on reloads the receivables. The lambda holds this
    // object's address, and the query that stores it is destroyed with the object.
    c.AfterScroll = [this](DataSet&) { clienteMudou(); };
    d_->duplicatas.setBanco(&b);
    leListas(b);
    c.Open();
    // Called outright so the list is filled even if opening the clients raised no scroll.
    clienteMudou();
    return true;
}

// Fills the lookup lists once, when the register opens; rows added to those tables later don't
// show until abre runs again.
void CadastroDuplicatasLogica::leListas(Banco& b)
{
    const Contexto& ctx = contexto();
    const int filial = ctx.FilialAtual;
    // These tables are read by the queries below, so they must exist before the first of them
    // runs.
    for (const char* t : {"Transpor", "Contrato", "CUSTOCC"})
        b.garanteTabela(QString::fromLatin1(t));
    Listas& l = listas;
    l.tipos = receber::lista(b, QStringLiteral("SELECT TDoc_Cod, TDOC_NOME FROM TIPOD_CC ORDER BY TDoc_Cod"));
    l.bancos = receber::lista(b, QStringLiteral("SELECT Cod_Banco, ABREV FROM Banco WHERE Filial = ? ORDER BY NOME, Cod_Banco"),
                              {filial});
    l.historicos = receber::lista(b, QStringLiteral("SELECT Cod_Histo, DESC_HISTO FROM Histcc ORDER BY Cod_Histo"));
    l.fluxos = receber::lista(b, QStringLiteral("SELECT Reduzido, DESCRICAO FROM PLNCTAFC WHERE Nivel = 5 ORDER BY Reduzido"));
    l.contabeis = receber::lista(b, QStringLiteral("SELECT Cod_Reduz, NOME FROM Contas ORDER BY Cod_Reduz"));
    l.centrosCusto = receber::lista(b, QStringLiteral("SELECT Cod_CCusto, NOME_CC FROM CUSTOCC ORDER BY NOME_CC, Cod_CCusto"));
    l.vendedores = receber::lista(b, QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? ORDER BY Cod_Vende"),
                                  {filial});
    // Always read from system '1', whichever system the register itself is showing.
    l.contratantes = receber::lista(
        b, QStringLiteral("SELECT Cod_Clifor, NOME FROM Clifor WHERE Filial = ? AND Sistema = '1' ORDER BY NOME, Cod_Clifor"), {filial});
    // Reads a one-column list, leaving out null and blank rows. The trim serves only the test: the
    // text goes into the list with its spaces as stored.
    auto textos = [&](const QString& sql) {
        QStringList r;
        ConsultaLinhas(b, sql, {}, [&](const LinhaConsulta& x) {
            if (!x.nulo(0) && !x.texto(0).trimmed().isEmpty())
                r << x.texto(0);
        });
        return r;
    };
    l.contratos = textos(QStringLiteral("SELECT CONTRATO FROM Contrato ORDER BY CONTRATO"));
    // Installations that don't show the collector get an empty list and the query isn't run.
    l.cobradores = mostraCobrador() ? textos(QStringLiteral("SELECT TR_NOME FROM Transpor ORDER BY TR_NOME")) : QStringList();
}

bool CadastroDuplicatasLogica::mostraCobrador() const { return instalacoes::cobradorNoCadastro(contexto().FatModNf); }
bool CadastroDuplicatasLogica::mostraIncluidoPor() const { return instalacoes::usuarioDaInclusao(contexto().FatModNf); }

// Rebuilds the receivables query for the client the cursor stands on, with the situation and date
// filters typed on the screen. It is the one place that opens this list, so scrolling, filtering,
// saving, cancelling and deleting all come through here.
void CadastroDuplicatasLogica::clienteMudou()
{
    Query& q = d_->duplicatas;
    Query& c = d_->clientes;
    // Closed before the tests, so that with no client the list stays empty instead of showing the
    // previous client's rows.
    q.Close();
    if (!d_->banco || !c.Active() || c.IsEmpty())
        return;
    Banco& b = *d_->banco;
    const Contexto& ctx = contexto();
    // The filter's values are bound; a range with one date empty is left out.
    QString sql = QStringLiteral("SELECT * FROM Duplicat WHERE Filial = :FIL AND SISTEMA = :SIS AND Cod_Clifor = :CLI");
    // Matched by exact text; any other situation adds no condition and lists everything. A null
    // balance counts as settled, since COALESCE turns it into 0.
    if (situacao == QLatin1String("Em Aberto"))
        sql += QStringLiteral(" AND Saldo > 0");
    else if (situacao == QLatin1String("Liquidadas"))
        sql += QStringLiteral(" AND COALESCE(Saldo, 0) = 0");
    const std::optional<QDate> vi = LeData(vencimentoInicial.trimmed(), hoje), vf = LeData(vencimentoFinal.trimmed(), hoje);
    const std::optional<QDate> ei = LeData(entradaInicial.trimmed(), hoje), ef = LeData(entradaFinal.trimmed(), hoje);
    // Both ends must be typed and also readable as dates. With "01/03" in one end and a text that
    // can't be read in the other, the whole range is dropped, not just the bad end.
    const bool porVencimento = !vencimentoInicial.trimmed().isEmpty() && !vencimentoFinal.trimmed().isEmpty() && vi && vf;
    const bool porEntrada = !entradaInicial.trimmed().isEmpty() && !entradaFinal.trimmed().isEmpty() && ei && ef;
    if (porVencimento)
        sql += QStringLiteral(" AND DATA_VEN >= :VI AND DATA_VEN <= :VF");
    if (porEntrada)
        sql += QStringLiteral(" AND DATA_ENT >= :EI AND DATA_ENT <= :EF");
    sql += QStringLiteral(" ORDER BY Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT");
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("FIL"), ctx.FilialAtual);
    q.ParamByName(QStringLiteral("SIS"), ctx.SistemaDuplicata);
    q.ParamByName(QStringLiteral("CLI"), c[QStringLiteral("Cod_Clifor")].AsInteger());
    // Bound only under the same flag that added the placeholders to the statement, so the two
    // always agree. Both ends of the range are included.
    if (porVencimento) {
        q.ParamByName(QStringLiteral("VI"), b.paraMotor(*vi, TipoCampo::Date));
        q.ParamByName(QStringLiteral("VF"), b.paraMotor(*vf, TipoCampo::Date));
    }
    if (porEntrada) {
        q.ParamByName(QStringLiteral("EI"), b.paraMotor(*ei, TipoCampo::Date));
        q.ParamByName(QStringLiteral("EF"), b.paraMotor(*ef, TipoCampo::Date));
    }
    q.Open();
}

void CadastroDuplicatasLogica::FiltrarClick() { clienteMudou(); }

// The key of the row the list stands on. Callers treat an empty result as nothing selected and
// stop.
std::optional<ChaveDuplicata> CadastroDuplicatasLogica::chaveAtual() { return baixas_sql::chaveDaLinha(d_->duplicatas); }

// Reloads after a save or cancel and tries to return to the given receivable. With no key it just
// reloads for the current client. The receivable may not be found again, for instance when the
// filters now leave it out; that is not reported.
void CadastroDuplicatasLogica::reabre(const std::optional<ChaveDuplicata>& c)
{
    if (c)
        d_->clientes.Locate(QStringLiteral("Cod_Clifor"), QVariantList{c->cliente});
    clienteMudou();
    if (c)
        d_->duplicatas.Locate(QStringLiteral("DUPLICATA;DATA_ENT"), {c->duplicata, c->entrada});
}

// Like reabre, but tells the caller whether it got there. An unknown client returns false before
// the list is touched; a receivable hidden by the current filters also gives false.
bool CadastroDuplicatasLogica::posiciona(const ChaveDuplicata& c)
{
    if (!d_->clientes.Locate(QStringLiteral("Cod_Clifor"), QVariantList{c.cliente}))
        return false;
    clienteMudou();
    return d_->duplicatas.Locate(QStringLiteral("DUPLICATA;DATA_ENT"), {c.duplicata, c.entrada});
}

// The choice between cash and presentation is open only when the due date equals the issue date,
// the same condition under which GravarClick stores it. The validity test keeps two blank dates
// from counting as equal.
bool CadastroDuplicatasLogica::escolhaHabilitada() const
{
    const QDate v = data(valores, "DATA_VEN");
    return v.isValid() && v == data(valores, "DATA_EMI");
}

// ---- include and edit --------------------------------------------------------------

void CadastroDuplicatasLogica::IncluirClick()
{
    // Starts an include only when the database is open and no other include or edit is in
    // progress.
    if (!d_->banco || !modo.isEmpty())
        return;
    Banco& b = *d_->banco;
    const Contexto& ctx = contexto();
    if (!TemPermissaoAtual(QStringLiteral("IncDuplicata")))
        return;
    Query& c = d_->clientes;
    const QString nome = c.Active() && !c.IsEmpty() ? c[QStringLiteral("Nome")].AsString() : QString();
    // With no dialog attached, or when the user gives up, nothing is returned and the include ends
    // with no state changed.
    const std::optional<InclusaoDocumento> i = dialogoInclusao ? dialogoInclusao(nome) : std::nullopt;
    if (!i)
        return;
    // The key is looked at now so the user hears of a repeated one before
    // typing the rest; nothing is written until "Gravar".
    const ChaveDuplicata chave{ctx.FilialAtual, ctx.SistemaDuplicata, i->cliente, i->documento, i->entrada};
    if (b.escalar(QStringLiteral("SELECT 1 FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? "
                                 "AND DATA_ENT = ?"),
                  chave.valores(b))
            .isValid()) {
        dialogos().informa(mensagemRegistroJaExiste(QStringLiteral("DUPLICAT")));
        return;
    }
    // The issue date starts equal to the entry date. The due date and value are left out on
    // purpose of the flow: GravarClick refuses to save until both are filled in. The salesperson
    // comes from the client's own record.
    valores = {{QStringLiteral("Filial"), chave.filial},
               {QStringLiteral("SISTEMA"), chave.sistema},
               {QStringLiteral("Cod_Clifor"), chave.cliente},
               {QStringLiteral("DUPLICATA"), chave.duplicata},
               {QStringLiteral("DATA_ENT"), chave.entrada},
               {QStringLiteral("DATA_EMI"), chave.entrada},
               {QStringLiteral("Cod_Vend1"),
                ConsultaValor(b, QStringLiteral("SELECT Cod_Vend1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                              {chave.filial, chave.cliente})}};
    observacao.clear();
    escolhaVencimento.clear();
    // From here the key is fixed. GravarClick locks and deletes by this copy but inserts the key
    // fields held in valores, so those fields must not change while modo is set.
    d_->chave = chave;
    d_->mudouValor = d_->mudouVencimento = false;
    modo = QStringLiteral("I");
}

// Loads the selected receivable for editing; nothing is locked or written until GravarClick.
void CadastroDuplicatasLogica::AlterarClick()
{
    const std::optional<ChaveDuplicata> c = chaveAtual();
    if (!d_->banco || !c || !modo.isEmpty())
        return;
    Banco& b = *d_->banco;
    if (!TemPermissaoAtual(QStringLiteral("EditarDuplicata")))
        return;
    // The whole row is taken, not just the editable fields, because saving deletes the row and
    // inserts it again from this map. A column missing here would come back empty.
    valores = linhaDuplicata(d_->duplicatas);
    observacao = ConsultaValor(b,
                               QStringLiteral("SELECT Observacao FROM ObserDupli WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? "
                                              "AND DUPLICATA = ? AND DATA_ENT = ?"),
                               c->valores(b))
                     .toString();
    const QString tipo = texto(valores, "TIPO_VCTO").trimmed();
    // A stored blank means no choice, "A" stays "A", and any other letter is shown as "P".
    escolhaVencimento = tipo.isEmpty() ? QString() : tipo == QLatin1String("A") ? QStringLiteral("A") : QStringLiteral("P");
    d_->chave = c;
    d_->vencimentoAnterior = data(valores, "DATA_VEN");
    d_->valorAnterior = dinheiro(valores, "VALOR");
    d_->mudouValor = d_->mudouVencimento = false;
    modo = QStringLiteral("A");
}

// Run when the due date field is left, to keep the original due date and the days of extension in
// step with it.
void CadastroDuplicatasLogica::saiVencimento()
{
    const QDate vencimento = data(valores, "DATA_VEN");
    if (!vencimento.isValid())
        return;
    // Until the receivable is first saved, the original due date simply follows whatever is typed.
    if (modo == QLatin1String("I")) {
        valores.insert(QStringLiteral("Data_VcOri"), vencimento);
        return;
    }
    // On an edit, an earlier due date pulls the original back to it, while a later or equal one is
    // recorded as an extension. With an original of 10/03, typing 25/03 stores 15 days; typing
    // 05/03 makes 05/03 the original. With no original date, neither field changes.
    const QDate original = data(valores, "Data_VcOri");
    if (original.isValid() && original > vencimento)
        valores.insert(QStringLiteral("Data_VcOri"), vencimento);
    else if (original.isValid())
        valores.insert(QStringLiteral("Dias_Prorr"), double(original.daysTo(vencimento)));
}

// Checks, asks for the password, completes the derived fields and then writes all in one locked
// step. It returns true only when the write went through; on any refusal or failure modo stays
// set, so the user can correct and try again.
bool CadastroDuplicatasLogica::GravarClick()
{
    if (!d_->banco || modo.isEmpty() || !d_->chave)
        return false;
    Banco& b = *d_->banco;
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const bool inclusao = modo == QLatin1String("I");
    const bool receber = ctx.SistemaDuplicata == QLatin1String("0");
    // ---- the checks and passwords, all before the write ---------------------------
    if (!data(valores, "DATA_VEN").isValid()) {
        dialogos().erro(QStringLiteral("Você precisa selecionar o vencimento...!"));
        return false;
    }
    if (dinheiro(valores, "VALOR") == Moeda()) {
        dialogos().erro(QStringLiteral("Você precisa selecionar o valor...!"));
        return false;
    }
    // Document type and bank are demanded only for system "0". A null or absent code reads as 0
    // and is refused too.
    if (receber && valores.value(QStringLiteral("TDoc_Cod")).toInt() == 0) {
        dialogos().mostra(QStringLiteral("Tipo documento em branco"));
        return false;
    }
    if (receber && valores.value(QStringLiteral("Cod_Banco")).toInt() == 0) {
        dialogos().mostra(QStringLiteral("Banco em branco"));
        return false;
    }
    // Both stay false on an include, which has no earlier values to compare with.
    const bool mudouValor = !inclusao && dinheiro(valores, "VALOR") != d_->valorAnterior;
    const bool mudouVencimento = !inclusao && data(valores, "DATA_VEN") != d_->vencimentoAnterior;
    const QString registro = QStringLiteral("Cli:") + texto(valores, "Cod_Clifor") + QStringLiteral(" / Dup:") + texto(valores, "DUPLICATA");
    if (!inclusao) {
        // The password's log fields are filled before it is asked. Both branches need a changed
        // value or due date; the first also says which, as in "Cli:12 / Dup:A1 - vlr./venc" when
        // both changed, and the second gives only the record.
        if (instalacoes::senhaEdicaoComMudancas(fat) && (mudouValor || mudouVencimento)) {
            ctx.OperacaoLogSenha.clear();
            ctx.TabelaLogSenha = QStringLiteral("DUPLICAT");
            ctx.RegistroLogSenha = registro + (mudouValor ? (mudouVencimento ? QStringLiteral(" - vlr./venc") : QStringLiteral(" - vlr."))
                                                          : QStringLiteral(" - venc"));
        } else if (instalacoes::senhaEdicaoSemMudancas(fat) && (mudouValor || mudouVencimento)) {
            ctx.OperacaoLogSenha.clear();
            ctx.TabelaLogSenha = QStringLiteral("DUPLICAT");
            ctx.RegistroLogSenha = registro;
        }
        // Asked on every edit, even one that changed neither value nor due date. A refusal leaves
        // the edit open.
        if (!AutorizaSenhaFuncao(70))
            return false;
    } else {
        if (instalacoes::senhaInclusaoComRegistro(fat)) {
            ctx.OperacaoLogSenha = QStringLiteral("INCLUSAO");
            ctx.TabelaLogSenha = QStringLiteral("DUPLICAT");
            ctx.RegistroLogSenha = QStringLiteral("Cliente: ") + texto(valores, "Cod_Clifor") + QStringLiteral(" / Duplicata: ") +
                                   texto(valores, "DUPLICATA");
        }
        if (!AutorizaSenhaFuncao(182))
            return false;
        if (instalacoes::usuarioDaInclusao(fat))
            valores.insert(QStringLiteral("Usuario"), ctx.UsuarioAtual);
    }
    // The payment-term letter: cash or presentation only when due on issue.
    QString tipo = QStringLiteral(" ");
    // With equal dates, "P" is kept if chosen and anything else becomes "A". With different dates
    // the letter is a blank, whatever the screen's choice says.
    if (data(valores, "DATA_VEN") == data(valores, "DATA_EMI"))
        tipo = escolhaVencimento == QLatin1String("P") ? QStringLiteral("P") : QStringLiteral("A");
    valores.insert(QStringLiteral("TIPO_VCTO"), tipo);
    // A new receivable starts with its full value open. An edit keeps the balance it loaded.
    if (inclusao)
        valores.insert(QStringLiteral("Saldo"), valores.value(QStringLiteral("VALOR")));
    if (instalacoes::usuariosAcumulados(fat)) {
        QString usuario = texto(valores, "Usuario");
        // Makes room before adding the current user: at 60 characters the oldest 6 are cut,
        // leaving 54, and the new name goes at the end.
        if (usuario.size() >= 60)
            usuario = usuario.mid(6);
        valores.insert(QStringLiteral("Usuario"), usuario + ctx.UsuarioAtual);
    }
    // Built before the write, while the previous due date and value are still at hand.
    const QString auditoria =
        inclusao ? QStringLiteral("Inclusão de Duplicata ") + resumo(valores) + resto(valores)
                 : QStringLiteral("Edição de Duplicata ") + resumo(valores) + QStringLiteral("|Vencto Anterior:") +
                       DateToStr(d_->vencimentoAnterior) + QStringLiteral("|Valor Anterior: ") +
                       FormatFloat(QStringLiteral("###,###,##0.00"), d_->valorAnterior) + resto(valores);

    // ---- the write, whole or nothing ------------------------------------------------
    const ChaveDuplicata c = *d_->chave;
    const DefTabela& def = Catalogo::global().obtem(QStringLiteral("Duplicat"));
    try {
        const bool gravou = GravaSobTravaDuplicata(b, c, [&](Transacao& tr) {
            if (!inclusao) {
                // An edit replaces the row instead of updating it, so the old key copy and the old
                // row must go before the insert below. If a later step fails, the same transaction
                // is what protects the old row.
                ExcluiChaveDaDuplicata(b, c.filial, c.sistema, c.cliente, c.duplicata, c.entrada);
                rodaPreparada(b,
                              QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                                             "DUPLICATA = ? AND DATA_ENT = ?"),
                              c.valores(b));
            }
            QStringList campos, marcas;
            QVariantList lista;
            // Column names, markers and values are added together, so they stay aligned by
            // position. Keys that aren't catalogue fields are skipped, and so are nulls, which
            // leaves those columns to the table's default.
            for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
                const DefCampo* f = def.campo(it.key());
                if (!f || it.value().isNull())
                    continue;
                campos << b.nomeSql(f->nome);
                marcas << QStringLiteral("?");
                lista << b.paraMotor(it.value(), f->tipo);
            }
            roda(b, QStringLiteral("INSERT INTO Duplicat (%1) VALUES (%2)").arg(campos.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                 lista);
            marco("cadastro-duplicata");
            // Deleted and inserted again in both modes, so each saved receivable has one note row,
            // even when the note is empty.
            rodaPreparada(b,
                          QStringLiteral("DELETE FROM ObserDupli WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? "
                                         "AND DATA_ENT = ?"),
                          c.valores(b));
            rodaPreparada(b,
                          QStringLiteral("INSERT INTO ObserDupli (Filial, SISTEMA, Cod_Clifor, DUPLICATA, DATA_ENT, Observacao) VALUES "
                                         "(?, ?, ?, ?, ?, ?)"),
                          c.valores(b) + QVariantList{observacao});
            marco("cadastro-observacao");
            // Uses the due date now in valores, so the key copy follows a changed date. It comes
            // after the insert, as does the balance update, which works on the row just written.
            AtualizaDuplica2(b, {c.filial, c.sistema, data(valores, "DATA_VEN"), c.duplicata, c.cliente, c.entrada});
            AtualizaSaldoDuplicata(tr, c, hoje);
            GravaLogSistema(ctx.FilialAtual, kJanela, inclusao ? QStringLiteral("I") : QStringLiteral("E"), ctx.UsuarioAtual, QString(),
                            auditoria);
            marco("cadastro-fim");
        });
        // The write was given up without an error. Returning here keeps modo and the typed values.
        if (!gravou)
            return false;
    } catch (const ErroBanco& e) {
        mostraFalhaGravacao(QStringLiteral("DUPLICAT"), e);
        return false;
    }
    // Cleared only after success. The reload uses the local copy of the key, which outlives the
    // reset of the stored one.
    modo.clear();
    d_->chave.reset();
    reabre(c);
    return true;
}

void CadastroDuplicatasLogica::CancelarClick()
{
    // Copied before the reset, so the lists can return to the receivable that was being edited.
    // Nothing was written, so there is nothing to undo.
    const std::optional<ChaveDuplicata> c = d_->chave;
    modo.clear();
    valores.clear();
    observacao.clear();
    d_->chave.reset();
    reabre(c);
}

// ---- delete, addendum, listing ---------------------------------------------------

void CadastroDuplicatasLogica::ExcluirClick()
{
    // Deletes the selected receivable, never one that is open for editing. Permission, password,
    // settlements, confirmation and reason are each checked in turn, and any refusal ends it
    // before the database is changed.
    const std::optional<ChaveDuplicata> c = chaveAtual();
    if (!d_->banco || !c || !modo.isEmpty())
        return;
    Banco& b = *d_->banco;
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    if (!TemPermissaoAtual(QStringLiteral("ExcluirDuplicata")))
        return;
    if (instalacoes::senhaExclusaoComRegistro(fat)) {
        ctx.OperacaoLogSenha = QStringLiteral("EXCLUSAO");
        ctx.TabelaLogSenha = QStringLiteral("DUPLICAT");
        ctx.RegistroLogSenha = QStringLiteral("Cliente: ") + QString::number(c->cliente) + QStringLiteral(" / Duplicata: ") + c->duplicata;
    }
    if (!AutorizaSenhaFuncao(69))
        return;
    // A receivable with even one settlement can't be deleted.
    if (b.escalar(QStringLiteral("SELECT 1 FROM Baixadpl x WHERE %1").arg(baixas_sql::daDuplicata(b, QStringLiteral("x"))), c->valores(b))
            .isValid()) {
        dialogos().mostra(QStringLiteral("Duplicata com baixa"));
        return;
    }
    if (dialogos().confirma(QStringLiteral("Confirma exclusao do registro\r\rNa tela a seguir, informe o motivo da exclusão com no "
                                           "mínimo 10 caracteres...")) != Botao::Sim)
        return;
    const std::optional<QString> motivo =
        dialogos().entrada(QStringLiteral("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"), QString(), false);
    // Giving up the prompt and typing fewer than 10 characters end the same way: nine characters
    // are refused, ten are accepted.
    if (!motivo || motivo->size() < 10) {
        dialogos().erro(QStringLiteral("ATENÇÃO : Duplicata não excluida, você precisa informar o motivo da exclusão... tente novamente!"));
        return;
    }
    // Read now because the audit text needs the row's values and the row is about to be deleted.
    const QVariantMap v = linhaDuplicata(d_->duplicatas);
    const QString auditoria = QStringLiteral("Exclusão de Duplicata ") + texto(v, "DUPLICATA") + QStringLiteral(" |CodClifor ") +
                              texto(v, "Cod_Clifor") + QStringLiteral(" |Vencimento") + DateToStr(data(v, "DATA_VEN")) +
                              QStringLiteral("|Valor ") + FormatFloat(QStringLiteral("###,###,##0.00"), dinheiro(v, "VALOR")) + resto(v) +
                              QStringLiteral("|Motivo:") + *motivo;
    try {
        GravaSobTravaDuplicata(b, *c, [&](Transacao&) {
            if (instalacoes::exclusaoComOrigens(fat)) {
                const QVariantList tres{c->filial, c->cliente, c->duplicata};
                // These tables are optional, so each is updated only if it exists. Their rows stay
                // and merely lose the document number, matched by branch, client and document.
                for (const char* t : {"OS_ESCR", "OST_ESCR"})
                    if (b.existeTabela(QString::fromLatin1(t)))
                        roda(b, QStringLiteral("UPDATE %1 SET DUPLICATA = '' WHERE FILIAL = ? AND COD_CLIFOR = ? AND DUPLICATA = ?")
                                    .arg(QLatin1String(t)),
                             tres);
                b.garanteTabela(QStringLiteral("OrigDupl"));
                roda(b, QStringLiteral("DELETE FROM OrigDupl WHERE Filial = ? AND Cod_Clifor = ? AND Duplicata = ?"), tres);
            }
            GravaLogSistema(ctx.FilialAtual, kJanela, QStringLiteral("X"), ctx.UsuarioAtual, QString(), auditoria);
            rodaPreparada(b,
                          QStringLiteral("DELETE FROM ObserDupli WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? "
                                         "AND DATA_ENT = ?"),
                          c->valores(b));
            // The key copy goes with its receivable.
            ExcluiChaveDaDuplicata(b, c->filial, c->sistema, c->cliente, c->duplicata, c->entrada);
            rodaPreparada(b,
                          QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? "
                                         "AND DATA_ENT = ?"),
                          c->valores(b));
        });
    } catch (const ErroBanco& e) {
        mostraFalhaGravacao(QStringLiteral("DUPLICAT"), e);
        return;
    }
    // Reloads the list so the deleted row disappears; there is no key to return to.
    clienteMudou();
}

// Changes the addendum number of the receivable being included or edited, only in system "0". The
// new number goes into valores and reaches the table when GravarClick saves.
void CadastroDuplicatasLogica::AditivoClick()
{
    if (modo.isEmpty() || contexto().SistemaDuplicata != QLatin1String("0"))
        return;
    if (!TemPermissaoAtual(QStringLiteral("EditarNumAditivoDuplicata")))
        return;
    const QString atual = texto(valores, "Contrato");
    const std::optional<QString> numero = dialogos().entrada(QStringLiteral("Informe aditivo:"), QStringLiteral("Numero: "), atual, false);
    if (!numero || numero->isEmpty())
        return;
    if (dialogos().confirma(QStringLiteral("Deseja associar o numero de aditivo \"") + *numero + QStringLiteral("\" a este lançamento?")) !=
        Botao::Sim)
        return;
    const Contexto& ctx = contexto();
    GravaLogSistema(ctx.FilialAtual, kJanela, QStringLiteral("E"), ctx.UsuarioAtual, QString(),
                    QStringLiteral("Edição de movimento a receber: Documento: ") + texto(valores, "DUPLICATA") +
                        QStringLiteral("|Vencimento: ") + DateToStr(data(valores, "DATA_VEN")) + QStringLiteral("|Clifor: ") +
                        texto(valores, "Cod_Clifor") + QStringLiteral("|Data Ent: ") + DateToStr(data(valores, "DATA_ENT")) +
                        QStringLiteral(" Trocado numero de aditivo de ") + atual + QStringLiteral(" para: ") + *numero);
    // Only the first 8 characters are kept: "123456789" becomes "12345678".
    valores.insert(QStringLiteral("Contrato"), numero->left(8));
}

// Tells whether the listing may go ahead, asking the user first when the list is long.
bool CadastroDuplicatasLogica::podeListar()
{
    // Every row of the list, the current one kept.
    Query& q = d_->duplicatas;
    int linhas = 0;
    if (q.Active()) {
        const std::optional<ChaveDuplicata> atual = chaveAtual();
        // Stops as soon as the limit is passed, so a huge list isn't read to its end. With 500
        // rows the count ends at 500 and nothing is asked; with 501 or more it ends at 501 and the
        // question appears.
        for (q.First(); !q.Eof() && linhas <= 500; q.Next())
            ++linhas;
        // The count moved the cursor, so the row the user was on is found again by its key.
        if (atual)
            q.Locate(QStringLiteral("DUPLICATA;DATA_ENT"), {atual->duplicata, atual->entrada});
    }
    // A closed list counts as 0 rows and is let through without a question.
    if (linhas <= 500)
        return true;
    return dialogos().confirma(QStringLiteral("A listagem de duplicatas desta consulta tem mais de 500 registros, deseja mesmo listar?"
                                              "\r\rEstabeleça filtros para reduzir a consulta clicando no botão + Mais Opções...")) ==
           Botao::Sim;
}

} // namespace krav
