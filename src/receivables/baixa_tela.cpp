/*
 * Runs the screen that settles receivables, from finding a client to including, altering, deleting
 * and printing settlements. FormShow loads the lists and opens the clients; Button1Click opens the
 * client's receivables, and moving in that list reloads the settlements below it.
 * BotaoIncluirClick and BotaoAlterarClick store the receivable's key and fill `baixa`, and
 * abreBaixa prepares the tab. BotaoOkClick then checks, asks, and hands one prepared package to
 * GravaBaixa. `tela` carries what the window should show, while `d_` holds the database, the
 * cursors and the receivable being settled.
 */
#include "receivables/baixa_tela.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "print/motor_impressao.h"
#include "print/recibo_pagamento.h"
#include "receivables/TfoBaixaJuros.h"
#include "receivables/TfoEmiteRecibo.h"
#include "receivables/carne.h"
#include "receivables/exclusao_baixa.h"
#include "receivables/recibo_baixa.h"
#include "receivables/TfoLancaContabil.h"
#include "receivables/autenticacao.h"
#include "receivables/baixas_sql.h"
#include "receivables/cheque_cartao.h"
#include "receivables/instalacoes_baixa.h"
#include "receivables/leitura_receber.h"
#include "receivables/tabelas_receber.h"
#include "services/parametros.h"
#include "services/permissoes.h"
#include "services/processamento.h"
#include "services/senhas.h"

#include <QLineEdit>
#include <QTime>
#include <atomic>

namespace krav {

using receber::de;

namespace {

// Window name stored with the audit text of inclusions, alterations and deletions.
const QString kJanela = QStringLiteral("FoBaixaDupli");

// An empty value gives an empty string, while a stored 0 gives "0".
QString texto(const std::optional<int>& v) { return v ? QString::number(*v) : QString(); }
// Nothing and 0 both become a null variant, so an unused code is passed on as null and not as 0.
QVariant valorOuNulo(const std::optional<int>& v) { return v && *v != 0 ? QVariant(*v) : QVariant(); }
// The reverse step when a row or a remembered code is loaded: 0 becomes an empty field.
std::optional<int> opcional(int v) { return v != 0 ? std::optional<int>(v) : std::nullopt; }

// Gives each call a different lock owner within the process. The atomic counter keeps that true
// when calls come from several threads.
quint64 novoDono()
{
    static std::atomic<quint64> dono{0xB4000000ULL};
    return ++dono;
}

} // namespace

/// What a settlement reads of its receivable.
struct DuplicataEmBaixa {
    // These fields keep their defaults when the key matches no row, because leDuplicataEmBaixa
    // fills them from a row callback and reports no error.
    Moeda valor, saldo;
    QDate vencimento;
    // `tdoc` decides in loteContabil whether the document type is accounted for, and
    // `contratante`, when 1 or more, replaces the client's code as the account.
    int nota = 0, tdoc = 0, contratante = 0, dias = 0;
};

namespace {

/// One prepared read of the receivable's fields a settlement uses.
DuplicataEmBaixa leDuplicataEmBaixa(Banco& b, const ChaveDuplicata& c)
{
    DuplicataEmBaixa d;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT VALOR, Saldo, DATA_VEN, Nota, TDoc_Cod, Contratant, Dias FROM Duplicat WHERE "
                                  "Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND DUPLICATA = ? AND DATA_ENT = ?"),
                   c.valores(b), [&](const LinhaConsulta& l) {
                       // Columns are read by position, so the SELECT list, this list and the order
                       // of the struct's fields must change together. Dias is read as a real and
                       // cut to a whole number.
                       d = {l.moeda(0), l.moeda(1), l.data(2), int(l.inteiro(3)), int(l.inteiro(4)), int(l.inteiro(5)),
                            int(l.real(6))};
                   });
    return d;
}

} // namespace

/// What the screen holds besides its public state: its database, cursors,
/// the rows it read and the receivable being settled.
struct BaixaDupliLogica::Dados {
    // Members are destroyed in reverse order, so the cursors below go before the database they are
    // bound to. Keep this one first.
    BancoDadosReceber banco;
    Table clientes{QStringLiteral("Clifor")};
    Table duplicatas{QStringLiteral("Duplicat")};
    Query baixas;
    QVariantMap filial;  ///< the branch row
    QVariantMap crecfg;  ///< its receivables configuration
    // the receivable of the settlement in progress
    std::optional<ChaveDuplicata> chave;
    // Read when a settlement is begun and not refreshed while the tab is open, so its values are
    // those from before the write.
    DuplicataEmBaixa duplicata;
    // On an inclusion this comes from AtualizaSaldoDuplicata, on an alteration from the stored
    // Dias. DBEdit4Enter compares it with the days free of interest.
    int diasDuplicata = 0;
    int bancoInicial = 0;  ///< the bank remembered when the settlement began
    // Lets loteContabil read the list of accounts once per opening of the screen; FormShow clears
    // it.
    bool contasLidas = false;
};

BaixaDupliLogica::BaixaDupliLogica() : d_(std::make_unique<Dados>()) {}
// Defaulted here and not in the class, because the unique_ptr needs the complete Dados to delete
// it.
BaixaDupliLogica::~BaixaDupliLogica() = default;

Table& BaixaDupliLogica::clientes() { return d_->clientes; }
Table& BaixaDupliLogica::duplicatas() { return d_->duplicatas; }
Query& BaixaDupliLogica::baixas() { return d_->baixas; }
// Null when no database could be had. FormShow closes the screen in that case, and the handlers
// test for it before they use the result.
Banco* BaixaDupliLogica::banco() const { return d_->banco.banco(); }

// Returns a pointer into `historicos`, or null for an unknown code. Do not keep it past a new
// FormShow, which refills the vector.
const HistoricoBaixa* BaixaDupliLogica::historico(int codigo) const
{
    for (const HistoricoBaixa& h : historicos)
        if (h.codigo == codigo)
            return &h;
    return nullptr;
}

// Same contract as historico. Callers pass 0 for "no payment form", which finds nothing unless a
// row really has code 0.
const FormaPagamentoBaixa* BaixaDupliLogica::forma(int codigo) const
{
    for (const FormaPagamentoBaixa& f : formas)
        if (f.codigo == codigo)
            return &f;
    return nullptr;
}

// 0 stands for "no client" here, and callers stop on it.
int BaixaDupliLogica::clienteAtual() const
{
    Table& c = d_->clientes;
    return c.Active() && !c.IsEmpty() ? int(c[QStringLiteral("Cod_Clifor")].AsInteger()) : 0;
}

// The client row's own system comes before the screen's, because some installations list the
// clients of all systems together. The screen's system fills in when there is no row or its field
// is empty.
QString BaixaDupliLogica::sistemaAtual() const
{
    Table& c = d_->clientes;
    const QString s = c.Active() && !c.IsEmpty() ? c[QStringLiteral("Sistema")].AsString() : QString();
    return s.isEmpty() ? contexto().SistemaDuplicata : s;
}


// ---- opening ---------------------------------------------------------------------

bool BaixaDupliLogica::FormShow()
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    // Everything below needs this database. Without it the screen is told to close and false goes
    // back to the caller.
    d_->banco = BancoDadosReceber(BancoDadosBaixa);
    Banco* bp = banco();
    if (!bp) {
        tela.fechar = true;
        return false;
    }
    Banco& b = *bp;
    garanteTabelasReceber(b);
    if (instalacoes::acompanhaSpc(fat))
        b.garanteTabela(QStringLiteral("RegSpc"));
    const int filial = ctx.FilialAtual;
    // Each opening starts with nothing remembered but the dates. The accounting date begins at
    // today, or one day later for the installations that post the next day.
    lembrados = LembradosBaixa();
    lembrados.dataPagamento = hoje;
    lembrados.dataContabil = instalacoes::dataContabilAmanha(fat) ? hoje.addDays(1) : hoje;

    operadores = receber::lista(b, QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? ORDER BY Cod_Vende"),
                                {filial});
    bancos = receber::lista(b, QStringLiteral("SELECT Cod_Banco, ABREV FROM Banco WHERE Filial = ? ORDER BY Cod_Banco"), {filial});
    fluxos = receber::lista(b, QStringLiteral("SELECT Reduzido, DESCRICAO FROM PLNCTAFC ORDER BY Reduzido"));
    negocios = receber::lista(b, QStringLiteral("SELECT CodNegocio, DESCRICAO FROM NEGOCIO WHERE Filial = ? ORDER BY CodNegocio"),
                              {filial});
    // Cleared because the callback appends; a second opening would otherwise list every entry
    // twice.
    historicos.clear();
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Cod_Histo, DESC_HISTO, Tipo_Histo, DEVE_HISTO, TipoContabil, Cta_Juros FROM Histcc "
                                  "ORDER BY Cod_Histo"),
                   {}, [&](const LinhaConsulta& l) {
                       historicos.push_back({int(l.inteiro(0)), l.texto(1), l.texto(2), l.texto(3), l.texto(4), int(l.inteiro(5))});
                   });
    formas.clear();
    ConsultaLinhas(b, QStringLiteral("SELECT Codigo, Descricao, LancaFluxoCheque FROM FormaPgt ORDER BY Codigo"), {},
                   [&](const LinhaConsulta& l) {
                       // Just the text "S" turns the cheque step on; an empty or different value
                       // leaves it off.
                       formas.push_back({int(l.inteiro(0)), l.texto(1), l.texto(2) == QLatin1String("S")});
                   });
    d_->filial = receber::linha(b, QStringLiteral("Filial"), QStringLiteral("Filial = ?"), {filial});
    d_->crecfg = receber::linha(b, QStringLiteral("CRECFG"), QStringLiteral("Filial = ?"), {filial});
    d_->contasLidas = false;

    // The clients of the branch, of the screen's system unless the
    // installation lists them all.
    Table& c = d_->clientes;
    // Bank, index and filter are set while the cursor is closed and apply from the Open below.
    c.Close();
    c.setBanco(&b);
    // The empty index name is the same one entraBusca uses for a search by code, so a first search
    // by code needs no reopening.
    c.SetIndexName(QString());
    if (instalacoes::clientesDeTodosOsSistemas(fat))
        c.SetFiltroIgual({QStringLiteral("Filial")}, {filial});
    else
        c.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("Sistema")}, {filial, ctx.SistemaDuplicata});
    c.SetFiltered(true);
    c.Open();
    d_->duplicatas.setBanco(&b);
    // Ties the two lists together: when the current receivable changes, its settlements are read
    // again. The callback captures `this`, and the cursor lives in `d_`, so it does not outlive
    // this object.
    d_->duplicatas.AfterScroll = [this](DataSet&) { dsqDupliDataChange(); };
    d_->baixas.setBanco(&b);

    // The reset must come before the flags and before AtualizaTotaisCliente, since both write into
    // `tela`.
    tela = TelaBaixa();
    tela.segundaViaVisivel = instalacoes::segundaViaCarne(fat);
    tela.diasAtrasoVisivel = instalacoes::jurosNaBaixa(fat);
    AtualizaTotaisCliente();

    empresas.clear();
    empresaContabil.clear();
    // Here the user must pick a company first: the client button stays off until
    // escolheEmpresaContabil is called. `empresaContabil` already holds the company's own
    // directory as a starting value.
    if (instalacoes::escolheEmpresaContabil(fat) && ctx.EmpresaDbAberta && temBancoInstalacao()) {
        tela.empresaContabilVisivel = true;
        tela.okClienteHabilitado = false;
        Banco& inst = bancoInstalacao();
        inst.garanteTabela(QStringLiteral("Empresa"));
        ConsultaLinhas(inst, QStringLiteral("SELECT Diretorio, Nome FROM Empresa ORDER BY Nome"), {},
                       [&](const LinhaConsulta& l) { empresas.push_back({l.texto(0), l.texto(1)}); });
        // The company's own directory, without the drive and the last "\".
        QString proprio = ctx.DiretorioDados;
        // With "C:\Dados\Loja\" the first step leaves "Dados\Loja\" and the second "Dados\Loja".
        // The length test keeps a bare drive root from becoming an empty string.
        if (proprio.size() > 3 && proprio.at(1) == QLatin1Char(':'))
            proprio = proprio.mid(3);
        if (proprio.endsWith(QLatin1Char('\\')) || proprio.endsWith(QLatin1Char('/')))
            proprio.chop(1);
        empresaContabil = proprio;
    }

    // Opened from another screen for a given client. The button is enabled first because
    // Button1Click returns at once without it. The receivable is then looked up in the list that
    // call opened, and "Baixar" goes straight into an inclusion.
    if (!ClienteChamada.isEmpty()) {
        tela.okClienteHabilitado = true;
        if (c.Locate(QStringLiteral("Filial;Cod_Clifor"), {FilialChamada.toInt(), ClienteChamada.toInt()})) {
            Button1Click();
            if (d_->duplicatas.Locate(QStringLiteral("DUPLICATA"), QVariantList{DuplicataChamada}) &&
                AcaoChamada == QLatin1String("Baixar"))
                BotaoIncluirClick();
        }
    }
    return true;
}

// ---- the client panel --------------------------------------------------------------

void BaixaDupliLogica::entraBusca(Busca q)
{
    // Switches the client table to the order a search needs. The index name tells which search is
    // active, so no separate state is kept.
    Table& c = d_->clientes;
    const QString indice = q == Busca::Codigo   ? QString()
                           : q == Busca::Nome   ? QStringLiteral("Nome do Cliente/Fornecedo")
                                                : QStringLiteral("Fantasia/Cidade");
    // The change handlers call this for each edit of the text; with the order already right, the
    // reopening is skipped.
    if (c.IndexName() == indice)
        return;
    // The client found stays the current one in the new order.
    const QVariantList atual = c.Active() && !c.IsEmpty()
                                   ? QVariantList{c[QStringLiteral("Filial")].Value(), c[QStringLiteral("Cod_Clifor")].Value()}
                                   : QVariantList();
    // The key was copied above because the current row cannot be read once the cursor is closed.
    c.Close();
    c.SetIndexName(indice);
    c.Open();
    if (!atual.isEmpty())
        c.Locate(QStringLiteral("Filial;Cod_Clifor"), atual);
}

void BaixaDupliLogica::edCodCliforChange(const QString& texto)
{
    // Text that is not a whole number, including an empty field, is ignored and the current client
    // stays.
    bool ok = false;
    const qint64 codigo = texto.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    entraBusca(Busca::Codigo);
    // The code search passes the branch before the code, unlike the two text searches, which pass
    // just the text.
    d_->clientes.FindNearest({contexto().FilialAtual, codigo});
}

void BaixaDupliLogica::edCliforChange(const QString& texto)
{
    entraBusca(Busca::Nome);
    d_->clientes.FindNearest({texto});
}

void BaixaDupliLogica::edFantasiaChange(const QString& texto)
{
    entraBusca(Busca::Fantasia);
    d_->clientes.FindNearest({texto});
}

void BaixaDupliLogica::escolheEmpresaContabil(const QString& diretorio)
{
    // Choosing a company is what frees the client button in installations that ask for one.
    // BotaoOkClick later sends the accounting lot to this directory.
    empresaContabil = diretorio;
    tela.okClienteHabilitado = true;
}

void BaixaDupliLogica::Button1Click()
{
    // Without a current client nothing below has a key to work with, so the call ends before the
    // panel opens.
    if (!tela.okClienteHabilitado || clienteAtual() == 0)
        return;
    const int fat = contexto().FatModNf;
    // Runs before the receivables are opened, so the list already shows the days this call brings
    // up to date.
    AtualizaTotaisCliente();
    if (instalacoes::avisaCartaoParaRetirar(fat) &&
        d_->clientes[QStringLiteral("OBSERVCRED")].AsString().startsWith(QLatin1Char('*')))
        dialogos().avisa(QStringLiteral("Este cliente tem cartão para retirar!!"));
    tela.painelDuplicatas = true;
    abreDuplicatasCliente();
    if (instalacoes::baixarUmPorVez(fat))
        tela.baixarHabilitado = true;
    // Goes to the end of the list unless the installation keeps it at the start; an empty list is
    // left alone.
    if (!instalacoes::listaFicaNoInicio(fat) && !d_->duplicatas.IsEmpty())
        d_->duplicatas.Last();
}

void BaixaDupliLogica::Button3Click()
{
    // An inclusion can leave a receipt owing, and then neither this panel nor the screen closes
    // until Button4Click's confirmation clears the flag or a new inclusion resets it.
    if (ReciboPendente) {
        dialogos().mostra(QStringLiteral("Você deve imprimir o recibo!"));
        return;
    }
    tela.painelDuplicatas = false;
}

void BaixaDupliLogica::BotaoFecharClick()
{
    // Same block as in Button3Click, needed again because this button closes the whole screen.
    if (ReciboPendente) {
        dialogos().mostra(QStringLiteral("Você deve imprimir o recibo!"));
        return;
    }
    tela.fechar = true;
}

// ---- the receivable panel ------------------------------------------------------------

void BaixaDupliLogica::abreDuplicatasCliente()
{
    const Contexto& ctx = contexto();
    Table& t = d_->duplicatas;
    t.Close();
    // The range below supplies branch, system and client, so whichever order is chosen here must
    // begin with those three columns.
    if (instalacoes::listaPorEntrada(ctx.FatModNf))
        t.SetIndexFieldNames(QStringLiteral("Filial;SISTEMA;Cod_Clifor;DATA_ENT"));
    else
        t.SetIndexName(QStringLiteral("Cliente/Vencimento"));
    // The list's columns and what the screen reads of its rows; the rest of
    // a receivable is read only when asked for.
    t.SetCamposLidos({QStringLiteral("Nota"), QStringLiteral("VALOR"), QStringLiteral("DATA_EMI"), QStringLiteral("DATA_VEN"),
                      QStringLiteral("Saldo"), QStringLiteral("Dias"), QStringLiteral("TDoc_Cod"), QStringLiteral("Dias_Prorr"),
                      QStringLiteral("Vlr_Desag"), QStringLiteral("Vlr_AdVal"), QStringLiteral("Taxa_Cobr"),
                      QStringLiteral("Vlr_IOF"), QStringLiteral("Vlr_CPMF"), QStringLiteral("OBS2")});
    // The same three values serve as lower and upper bound, which limits the list to one client of
    // one system in one branch.
    const QVariantList faixa{int(d_->clientes[QStringLiteral("Filial")].AsInteger()), sistemaAtual(), clienteAtual()};
    t.SetRange(faixa, faixa);
    // COALESCE makes a null balance count as 0, so such a row is left out when open ones are asked
    // for. A negative balance still shows.
    t.DefineFiltro(soEmAberto ? QStringLiteral("COALESCE(Saldo, 0) <> 0") : QString(), {}, {}, {});
    t.Open();
    // Called directly as well as from AfterScroll, so the settlements match the list once it has
    // been opened, even if it came back empty.
    dsqDupliDataChange();
}

void BaixaDupliLogica::CheckBox1Click(bool marcado)
{
    // The choice is kept even while the panel is hidden and applies the next time the list opens.
    soEmAberto = marcado;
    if (tela.painelDuplicatas)
        abreDuplicatasCliente();
}

void BaixaDupliLogica::Edit1Change(const QString& texto)
{
    // A partial match, so the list moves along as the number is typed.
    if (d_->duplicatas.Active() && !texto.isEmpty())
        d_->duplicatas.Locate(QStringLiteral("DUPLICATA"), QVariantList{texto}, loPartialKey);
}

std::optional<ChaveDuplicata> BaixaDupliLogica::duplicataAtual() { return baixas_sql::chaveDaLinha(d_->duplicatas); }

void BaixaDupliLogica::dsqDupliDataChange()
{
    // The key is passed on as an optional, so the settlements query also gets told when no
    // receivable is current.
    if (Banco* b = banco())
        baixas_sql::abreBaixasDaDuplicata(d_->baixas, *b, duplicataAtual());
}

void BaixaDupliLogica::AtualizaTotaisCliente()
{
    // All five texts are blanked first; every early return below then leaves no figures from the
    // previous client.
    tela.vencido = tela.vencer = tela.total = tela.limite = tela.saldo = QString();
    Banco* bp = banco();
    const int cliente = clienteAtual();
    if (!bp || cliente == 0)
        return;
    Banco& b = *bp;
    const int fat = contexto().FatModNf;
    const int filial = int(d_->clientes[QStringLiteral("Filial")].AsInteger());
    const QString sistema = sistemaAtual();
    // Holds both the stored days (`dias`) and those counted as of today (`novos`), so that rows
    // already up to date need neither lock nor write.
    struct Aberta {
        ChaveDuplicata chave;
        Moeda saldo;
        int dias = 0;
        int novos = 0;
    };
    std::vector<Aberta> abertas;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT DUPLICATA, DATA_ENT, DATA_VEN, Saldo, Dias FROM Duplicat WHERE Filial = ? AND "
                                  "SISTEMA = ? AND Cod_Clifor = ? AND Saldo > 0"),
                   {filial, sistema, cliente}, [&](const LinhaConsulta& l) {
                       Aberta a;
                       a.chave = {filial, sistema, cliente, l.texto(0), l.data(1)};
                       a.saldo = l.moeda(3);
                       a.dias = int(l.real(4));
                       a.novos = diasDesdeVencimento(l.data(2), hoje, instalacoes::diasSemNegativoEmAberto(fat));
                       abertas.push_back(a);
                   });
    // The days of every open receivable as of today, in one transaction; a
    // row another station holds keeps the days it has.
    QList<Banco::RegistroTrava> mudam;
    // Rows whose days have not changed are skipped. On a second call the same day there is usually
    // nothing to lock.
    for (const Aberta& a : abertas)
        if (a.novos != a.dias)
            mudam << a.chave.registroTrava();
    if (!mudam.isEmpty()) {
        const quint64 dono = novoDono();
        // The answer lists the rows that could not be locked. They are passed over below and keep
        // their stored days, so one busy row does not hold up the rest.
        const QList<Banco::RegistroTrava> recusados = b.travaRegistros(mudam, dono);
        QList<Banco::RegistroTrava> travados;
        // One transaction covers all the updates: a database error undoes the days of every row,
        // not just the failing one.
        try {
            Transacao tr(b);
            for (Aberta& a : abertas) {
                if (a.novos == a.dias)
                    continue;
                const Banco::RegistroTrava r = a.chave.registroTrava();
                if (recusados.contains(r))
                    continue;
                travados << r;
                rodaPreparada(b,
                              QStringLiteral("UPDATE Duplicat SET Dias = ? WHERE Filial = ? AND SISTEMA = ? AND Cod_Clifor = ? AND "
                                             "DUPLICATA = ? AND DATA_ENT = ?"),
                              QVariantList{double(a.novos)} + a.chave.valores(b));
                // The copy in memory follows the update, because the sums below are split by
                // `dias`.
                a.dias = a.novos;
            }
            tr.confirma();
        } catch (const ErroBanco& e) {
            b.liberaRegistros(travados, dono);
            dialogos().erro(e.mensagem());
            // Leaving here skips the sums, so the totals stay blank after an error.
            return;
        }
        b.liberaRegistros(travados, dono);
    }
    Moeda vencido, vencer;
    // A receivable due today has 0 days and counts as not yet overdue. With 100.00 at 5 days and
    // 50.00 at 0 days, overdue is 100.00, to fall due 50.00 and the total 150.00; a limit of
    // 500.00 leaves 350.00.
    for (const Aberta& a : abertas)
        (a.dias > 0 ? vencido : vencer) += a.saldo;
    const Moeda total = vencido + vencer;
    const Moeda limite = Moeda::deDouble(d_->clientes[QStringLiteral("LIMITCRED")].AsFloat());
    const auto formata = [](Moeda v) { return Format(QStringLiteral("%14.2n"), {v}); };
    tela.vencido = formata(vencido);
    tela.vencer = formata(vencer);
    tela.total = formata(total);
    tela.limite = formata(limite);
    tela.saldo = formata(limite - total);
}

// ---- include and alter -------------------------------------------------------------

void BaixaDupliLogica::BotaoIncluirClick()
{
    Banco* bp = banco();
    // Needs a current receivable and the button enabled; FormShow calls this directly, so the test
    // cannot be left to the window.
    const std::optional<ChaveDuplicata> c = duplicataAtual();
    if (!bp || !c || !tela.baixarHabilitado)
        return;
    Banco& b = *bp;
    const int fat = contexto().FatModNf;
    // Permission, processing date and password come in this order, and a refusal at any of them
    // ends the call before the screen's state changes.
    if (!TemPermissaoAtual(QStringLiteral("IncBaixaDpl"), false))
        return;
    if (!ValidaDataProcessamento(QStringLiteral("FINANCEIRO"), hoje))
        return;
    if (instalacoes::senhaAoBaixar(fat) && !AutorizaSenhaFuncao(93))
        return;
    ModoBaixa = QStringLiteral("I");
    if (instalacoes::baixarUmPorVez(fat))
        tela.baixarHabilitado = false;
    if (instalacoes::reciboPendente(fat))
        ReciboPendente = false;
    if (instalacoes::avisaPrestacoesAnteriores(fat) &&
        b.escalar(QStringLiteral("SELECT 1 FROM Duplicat WHERE Cod_Clifor = ? AND DATA_VEN < ? AND Saldo > 0"),
                  {c->cliente, b.paraMotor(d_->duplicatas[QStringLiteral("DATA_VEN")].AsDate(), TipoCampo::Date)})
            .isValid())
        dialogos().avisa(QStringLiteral("Existem prestações em aberto, com vencimento anterior!"));
    // With no settlement yet, MAX gives null, toInt makes it 0 and the sequence is 1; with a
    // highest number of 3 it is 4.
    SequenciaBaixa =
        b.escalar(QStringLiteral("SELECT MAX(x.Num_Seq) FROM Baixadpl x WHERE %1").arg(baixas_sql::daDuplicata(b, QStringLiteral("x"))),
                  c->valores(b))
            .toInt() +
        1;
    // Brings the receivable's balance up to date before it is offered. Both the proposed value and
    // the days late come from this result and not from the list, which may be older.
    const std::optional<SaldoDuplicata> s = AtualizaSaldoDuplicata(b, *c, hoje);
    if (!s)
        return;
    // A balance of zero or below ends the inclusion, unless the installation allows settling a
    // paid receivable. The list is reopened first, so it shows the balance just rebuilt.
    if (!instalacoes::baixaDuplicataQuitada(fat) && s->saldo <= Moeda()) {
        reabreLista(*c);
        dialogos().avisa(QStringLiteral("Este documento já está baixado!"));
        return;
    }
    // From here on the settlement belongs to this stored key. BotaoOkClick uses it and not the
    // current row of the list.
    d_->chave = c;
    // Read after the balance was updated, so `duplicata.saldo`, the base of a percentage discount,
    // is the fresh one.
    d_->duplicata = leDuplicataEmBaixa(b, *c);
    d_->diasDuplicata = s->dias;
    // Kept apart from `baixa.banco`, which the user may change: discount and interest rows are
    // written with the bank as it was here.
    d_->bancoInicial = lembrados.banco;
    // A fresh object clears what the previous settlement left, such as cheque, notes and operator,
    // before the remembered values go in.
    baixa = EdicaoBaixa();
    baixa.valor = s->saldo;
    baixa.dataPagamento = DateToStr(lembrados.dataPagamento);
    baixa.dataContabil = DateToStr(lembrados.dataContabil);
    baixa.banco = opcional(lembrados.banco);
    baixa.historico = opcional(lembrados.historico);
    baixa.contaContabil = lembrados.contaContabil != 0 ? QString::number(lembrados.contaContabil) : QString();
    baixa.fluxo = opcional(lembrados.fluxo);
    baixa.negocio = opcional(lembrados.negocio);
    baixa.formaPagto = opcional(lembrados.formaPagto);
    // Placed after the remembered values, so in these installations history 3 wins over the last
    // one used.
    if (instalacoes::historicoTresNaInclusao(fat))
        baixa.historico = 3;
    abreBaixa();
}

void BaixaDupliLogica::BotaoAlterarClick()
{
    Banco* bp = banco();
    const std::optional<ChaveDuplicata> c = duplicataAtual();
    Query& q = d_->baixas;
    if (!bp || !c || !q.Active() || q.IsEmpty())
        return;
    Banco& b = *bp;
    if (!TemPermissaoAtual(QStringLiteral("EditarBaixaDpl"), false))
        return;
    // Tests the payment date the settlement already has. BotaoOkClick tests the date typed, so
    // both the old and the new one must be accepted.
    if (!ValidaDataProcessamento(QStringLiteral("FINANCEIRO"), q[QStringLiteral("DATA_PAG")].AsDate()))
        return;
    Contexto& ctx = contexto();
    // These fields describe the operation for the password log and must be set before
    // AutorizaSenhaFuncao is called.
    ctx.OperacaoLogSenha = QStringLiteral("A");
    ctx.TabelaLogSenha = QStringLiteral("DUPLICAT");
    ctx.RegistroLogSenha = QStringLiteral("Cliente: ") + QString::number(c->cliente) + QStringLiteral(" / Duplicata: ") + c->duplicata;
    if (!AutorizaSenhaFuncao(126))
        return;
    ModoBaixa = QStringLiteral("A");
    d_->chave = c;
    // Unlike an inclusion, an alteration takes the receivable as stored and does not recompute
    // balance or days.
    d_->duplicata = leDuplicataEmBaixa(b, *c);
    d_->diasDuplicata = d_->duplicata.dias;
    // Codes stored as 0 come back as empty fields, matching valorOuNulo, which writes empty ones
    // as null.
    const auto inteiro = [&q](const char* campo) { return opcional(int(q[QString::fromLatin1(campo)].AsInteger())); };
    baixa = EdicaoBaixa();
    baixa.numSeq = int(q[QStringLiteral("Num_Seq")].AsInteger());
    baixa.dataPagamento = DateToStr(q[QStringLiteral("DATA_PAG")].AsDate());
    baixa.dataContabil = DateToStr(q[QStringLiteral("DATA_CON")].AsDate());
    baixa.historico = inteiro("Cod_Histo");
    baixa.valor = Moeda::deDouble(q[QStringLiteral("VALOR")].AsFloat());
    baixa.fluxo = inteiro("Reduzido");
    baixa.histCaixa = inteiro("CodHisBx1");
    baixa.contraFluxo = inteiro("CodHisBx2");
    baixa.contaContabil = q[QStringLiteral("Cod_Contab")].AsInteger() != 0 ? q[QStringLiteral("Cod_Contab")].AsString() : QString();
    baixa.banco = inteiro("Cod_Banco");
    baixa.cheque = q[QStringLiteral("NR_CHEQUE")].AsString();
    baixa.operador = inteiro("Cod_Caixa");
    baixa.formaPagto = inteiro("FormaPagto");
    baixa.negocio = inteiro("CodNegocio");
    baixa.obs1 = q[QStringLiteral("OBS1")].AsString();
    baixa.obs2 = q[QStringLiteral("Obs2")].AsString();
    // The settlement keeps its number; `baixa.numSeq` is what BotaoOkClick puts in the row to be
    // changed.
    SequenciaBaixa = baixa.numSeq;
    d_->bancoInicial = baixa.banco.value_or(0);
    abreBaixa();
}

void BaixaDupliLogica::abreBaixa()
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const bool inclusao = ModoBaixa == QLatin1String("I");
    tela.abaBaixa = true;
    // Interest belongs to one settlement. Left over from the one before, it would add an interest
    // row to this one in BotaoOkClick.
    JurosBaixa = Moeda();
    if (instalacoes::historicoTresNaAba(fat) && inclusao)
        baixa.historico = 3;
    tela.datasHabilitadas = !instalacoes::datasBaixaDesabilitadas(fat);
    tela.dataPagamentoEditavel = !instalacoes::dataPagamentoFixa(fat);
    // Clears the discount and both of its modes, so each settlement starts at its full value.
    baixa.desconto = baixa.valorDesconto = Moeda();
    baixa.percentual = baixa.porValor = false;
    // A discount is for early payment of a new settlement in system "0": on the due date itself
    // the test is already false.
    tela.descontoVisivel = ctx.SistemaDuplicata == QLatin1String("0") && inclusao && instalacoes::descontoNaBaixa(fat) &&
                           hoje < d_->duplicata.vencimento;
    tela.historicoHabilitado = true;
    // Where the history is reserved for alterations, an inclusion may still change it if the
    // installation frees it for managers and the user's level is "ADM" or "SUP".
    if (instalacoes::historicoSoNaAlteracao(fat))
        tela.historicoHabilitado = !inclusao || (instalacoes::historicoLivreParaGerentes(fat) &&
                                                 (ctx.NivelUsuario == QLatin1String("ADM") ||
                                                  ctx.NivelUsuario == QLatin1String("SUP")));
    tela.valorSomenteLeitura = false;
    // The name of the field that should get the focus, left for the window to apply.
    tela.foco = instalacoes::focoNoValor(fat) ? QStringLiteral("Valor") : QStringLiteral("Historico");
}

// ---- the "Baixa" tab -------------------------------------------------------------------

bool BaixaDupliLogica::ofereceJuros() const
{
    // System "0" is the one BotaoOkClick treats as receivables; other systems are not offered
    // interest.
    return contexto().SistemaDuplicata == QLatin1String("0") && instalacoes::jurosNaBaixa(contexto().FatModNf);
}

void BaixaDupliLogica::DBEdit4Enter()
{
    if (!ofereceJuros())
        return;
    // Unlocks the field first, so a lock left by an earlier entry does not stay when no interest
    // applies.
    tela.valorSomenteLeitura = false;
    // A missing setting reads as 0. The limit itself is free of interest: with 5 days allowed, 5
    // days late opens nothing and 6 days late opens the dialog.
    const int semJuro = de(d_->crecfg, "DiasSemJuro").toInt();
    if (ModoBaixa != QLatin1String("I") || d_->diasDuplicata <= semJuro)
        return;
    // The value now comes from the interest dialog, so it can no longer be typed over in the
    // field.
    tela.valorSomenteLeitura = true;
    BaixaJurosLogica j;
    j.valor = baixa.valor;
    j.diasDuplicata = d_->diasDuplicata;
    j.taxaMes = Moeda::deDouble(de(d_->crecfg, "Taxa_Mes").toDouble());
    j.duplicata = d_->chave ? d_->chave->duplicata : QString();
    j.cliente = d_->chave ? d_->chave->cliente : 0;
    j.hoje = hoje;
    if (!MostraBaixaJuros(j)) {
        // Leaving the interest without a result ends the settlement.
        BotaoCancelarClick();
        return;
    }
    // Principal and interest are kept apart: the principal becomes the settlement's value, and
    // BotaoOkClick writes the interest as a row of its own.
    baixa.valor = j.resultado.principal;
    JurosBaixa = j.resultado.juros;
}

void BaixaDupliLogica::DBEdit10Exit()
{
    // Nothing received leaves the change as it is. Received 100.00 for a value of 87.50 gives
    // 12.50.
    if (baixa.valorRecebido != Moeda())
        baixa.troco = baixa.valorRecebido - baixa.valor;
}

void BaixaDupliLogica::MEDataPagExit()
{
    // The accounting date follows the payment date as text, still unchecked. Installations that
    // post the next day keep their separate date.
    if (!instalacoes::dataContabilAmanha(contexto().FatModNf))
        baixa.dataContabil = baixa.dataPagamento;
}

void BaixaDupliLogica::cbPerClick(bool marcado)
{
    // The two discount modes exclude each other: switching one on switches the other off.
    baixa.percentual = marcado;
    if (!marcado)
        return;
    baixa.porValor = false;
    // Kept in cents: a discount of 3.333 would settle 29.997 of 33.33.
    const Moeda saldo = d_->duplicata.saldo;
    // `desconto` is a percentage here: 10 on a balance of 150.00 gives 15.00. The base is the
    // receivable's balance, not the value typed.
    baixa.valorDesconto = ArredondaAbnt(2, baixa.desconto * saldo / qint64(100));
}

void BaixaDupliLogica::cbVlrClick(bool marcado)
{
    baixa.porValor = marcado;
    if (!marcado)
        return;
    baixa.percentual = false;
    // In this mode the typed figure is already the amount, so it is taken without a calculation.
    baixa.valorDesconto = baixa.desconto;
}

void BaixaDupliLogica::descontoDigitado(Moeda valor)
{
    // The same number means a percentage or an amount depending on the mode, so the active mode's
    // handler is run again to refresh `valorDesconto`.
    baixa.desconto = valor;
    if (baixa.percentual)
        cbPerClick(true);
    else if (baixa.porValor)
        cbVlrClick(true);
}

void BaixaDupliLogica::BotaoCancelarClick()
{
    // The list shows the balance "Baixar" rebuilt, on the same receivable.
    if (tela.abaBaixa && d_->duplicatas.Active() && d_->chave)
        reabreLista(*d_->chave);
    tela.abaBaixa = false;
    // When another screen asked for this settlement, leaving the tab also closes the screen.
    if (!ClienteChamada.isEmpty())
        tela.fechar = true;
    // Releases the button that BotaoIncluirClick switched off in installations that settle one at
    // a time.
    if (instalacoes::baixarUmPorVez(contexto().FatModNf))
        tela.baixarHabilitado = true;
}

// Builds the accounting lot for one settlement row, or returns nothing. Nothing can mean that no
// accounting applies, and then the settlement goes on, or that the user gave up in LancaContabil,
// and then it must stop; `desistiu` tells the two apart.
std::optional<LoteBaixa> BaixaDupliLogica::loteContabil(const QVariantMap& linha, const ChaveDuplicata& c,
                                                        const QDate& dataContabil, bool& desistiu)
{
    desistiu = false;
    const Contexto& ctx = contexto();
    Banco& b = *banco();
    const QString contabil = de(d_->crecfg, "Contabil").toString();
    const int codHisto = linha.value(QStringLiteral("Cod_Histo")).toInt();
    if (instalacoes::semLoteHistoricoSete(ctx.FatModNf) && codHisto == 7)
        return std::nullopt;
    // With "S" the lot gets a line for the client and one for the counter account; with "A" it
    // skips the client's line. Other settings make no lot.
    if (contabil != QLatin1String("S") && contabil != QLatin1String("A"))
        return std::nullopt;
    // Just an explicit "N" on the document type blocks the lot; an unknown type or an empty field
    // lets it through.
    if (ConsultaValor(b, QStringLiteral("SELECT LancaContabil FROM TIPOD_CC WHERE TDoc_Cod = ?"), {d_->duplicata.tdoc}).toString() ==
        QLatin1String("N"))
        return std::nullopt;
    const bool receber = ctx.SistemaDuplicata == QLatin1String("0");
    LoteBaixa l;
    l.filial = ctx.FilialAtual;
    // The lot number is the accounting date as eight digits, yyyyMMdd, so settlements with one
    // date share a number.
    l.numLote = dataContabil.toString(QStringLiteral("yyyyMMdd")).toInt();
    l.tipoLote = receber ? 6 : 3;
    l.dtMovim = dataContabil;
    // May be null for an unknown code; the tests below allow for it.
    const HistoricoBaixa* h = historico(codHisto);
    const int negocio = linha.value(QStringLiteral("CodNegocio")).toInt();
    const QString nome = d_->clientes[QStringLiteral("NOME")].AsString();
    // Fields common to both lines; each line copies them and adds its account and its side. The
    // value is that of the row passed in, and the text is cut at 60 characters.
    const QVariantMap base{{QStringLiteral("Filial"), ctx.FilialAtual},
                           {QStringLiteral("Num_Lote"), l.numLote},
                           {QStringLiteral("Tipo_Lote"), l.tipoLote},
                           {QStringLiteral("CodNegocio"), negocio != 0 ? negocio : ctx.LojaAtual},
                           {QStringLiteral("DT_MOVIM"), dataContabil},
                           {QStringLiteral("VLR_CONTAB"), linha.value(QStringLiteral("VALOR"))},
                           {QStringLiteral("DOCUMENTO"), c.duplicata},
                           {QStringLiteral("HISTORICO"),
                            ((h ? h->descricao : QString()) + QStringLiteral(" - ") + c.duplicata + QLatin1Char(' ') + nome).left(60)},
                           {QStringLiteral("Cod_Clifor"), c.cliente},
                           {QStringLiteral("DT_LANCAM"), hoje},
                           {QStringLiteral("ANO_MES"), dataContabil.toString(QStringLiteral("yyyyMM"))}};
    // Read when a lot first needs it and kept until the next FormShow, which saves a query on
    // later settlements.
    if (!d_->contasLidas) {
        contas = receber::lista(b, QStringLiteral("SELECT Cod_Reduz, NOME FROM Contas WHERE Filial = ? ORDER BY Cod_Reduz"),
                                {ctx.FilialAtual});
        d_->contasLidas = true;
    }
    if (contabil == QLatin1String("S")) {
        QVariantMap cli = base;
        const int contratante = d_->duplicata.contratante;
        // The account is the contracting party's code if there is one, otherwise the client's. A
        // history of type "2" and accounting type "J" with its own interest account overrides
        // both.
        int conta = contratante >= 1 ? contratante : c.cliente;
        if (h && h->tipo == QLatin1String("2") && h->tipoContabil == QLatin1String("J") && h->contaJuros > 0)
            conta = h->contaJuros;
        cli.insert(QStringLiteral("Cod_Reduz"), conta);
        const bool debito = h && h->tipoContabil == QLatin1String("D");
        // Accounting type "D" reverses the side: for receivables the line gets 1 normally and 0
        // with "D", and for other systems 0 and 1.
        cli.insert(QStringLiteral("D_C"), (debito ? !receber : receber) ? 1 : 0);
        // Giving up on either line drops the whole lot, so a lot with one of its two lines is not
        // handed back.
        if (!LancaContabil(cli, contas)) {
            desistiu = true;
            return std::nullopt;
        }
        l.linhas.push_back(cli);
    }
    const int contrapartida = linha.value(QStringLiteral("Cod_Contab")).toInt();
    if (contrapartida != 0) {
        QVariantMap cp = base;
        cp.insert(QStringLiteral("Cod_Reduz"), contrapartida);
        cp.insert(QStringLiteral("Cheque"), linha.value(QStringLiteral("NR_CHEQUE")));
        // Takes the side opposite to the client's usual one: 0 for receivables, 1 otherwise.
        cp.insert(QStringLiteral("D_C"), receber ? 0 : 1);
        if (!LancaContabil(cp, contas)) {
            desistiu = true;
            return std::nullopt;
        }
        l.linhas.push_back(cp);
    }
    return l;
}

// Confirms the settlement in four stages: checks, questions, the write, and what follows it. All
// dialogs that can stop it come before GravaBaixa, so giving up leaves the settlement unwritten.
// The same path serves inclusion and alteration, told apart by `ModoBaixa`.
void BaixaDupliLogica::BotaoOkClick()
{
    Banco* bp = banco();
    // Without a stored key and an open tab there is no settlement in progress.
    if (!bp || !d_->chave || !tela.abaBaixa)
        return;
    Banco& b = *bp;
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const bool inclusao = ModoBaixa == QLatin1String("I");
    const bool receber = ctx.SistemaDuplicata == QLatin1String("0");
    // A copy, so the key stays the same through the dialogs and list reloads below.
    const ChaveDuplicata c = *d_->chave;

    // ---- the checks, in order ------------------------------------------------------
    const std::optional<QDate> dataPag = LeData(baixa.dataPagamento, hoje);
    // The dates are kept as typed until here. An unreadable one stops before it can reach the
    // processing date check.
    if (!dataPag) {
        dialogos().erro(QStringLiteral("Data da Baixa inválida: ") + baixa.dataPagamento);
        return;
    }
    const std::optional<QDate> dataCon = LeData(baixa.dataContabil, hoje);
    if (!dataCon) {
        dialogos().erro(QStringLiteral("Data Contabil inválida: ") + baixa.dataContabil);
        return;
    }
    if (!ValidaDataProcessamento(QStringLiteral("FINANCEIRO"), *dataPag))
        return;
    if (!baixa.historico || *baixa.historico == 0) {
        dialogos().mostra(QStringLiteral("Historico em branco"));
        return;
    }
    // value_or(0) makes an empty operator and code 0 equal. The rule applies to receivables in
    // branches whose setting FechaCaixa is on.
    if (de(d_->filial, "FechaCaixa").toBool() && !baixa.operador.value_or(0) && receber) {
        dialogos().mostra(QStringLiteral("Operador em branco"));
        return;
    }
    if (instalacoes::exigeFormaPagamento(fat) && !baixa.formaPagto.value_or(0) && receber) {
        dialogos().mostra(QStringLiteral("Forma de Pagamento em branco"));
        return;
    }
    Moeda valor = baixa.valor;
    // The discount leaves the main row and returns as a row of its own: a value of 100.00 with a
    // discount of 5.00 writes 95.00 and 5.00, and together they still settle 100.00.
    if (instalacoes::descontoNaBaixa(fat) && tela.descontoVisivel && baixa.desconto > Moeda()) {
        if (!baixa.percentual && !baixa.porValor) {
            dialogos().mostra(QStringLiteral("Você deve escolher Percentual ou Valor para desconto!"));
            return;
        }
        valor -= baixa.valorDesconto;
    }
    // Text that is not a number becomes 0, which is written as null further down.
    const int contaContabil = baixa.contaContabil.trimmed().toInt();

    // ---- every question before the write ------------------------------------------
    std::optional<QVariantMap> cheque;
    // A payment form marked for cheque flow needs the cheque or card details. Closing that dialog
    // without them cancels the confirmation, and the tab stays open.
    if (const FormaPagamentoBaixa* f = forma(baixa.formaPagto.value_or(0)); f && f->lancaFluxoCheque) {
        const std::optional<ChequeCartao> ch =
            InformaChequeCartao(b, c.filial, baixa.banco.value_or(0), c.cliente, d_->duplicata.nota, baixa.cheque,
                                c.duplicata, ctx.SistemaDuplicata, valor, hoje);
        if (!ch) {
            dialogos().mostra(QStringLiteral("Lançamento de fluxo de caixa obrigatório para esta forma de pagamento!!!"));
            return;
        }
        cheque = ch->linha();
    }
    const HistoricoBaixa* h = historico(*baixa.historico);
    // Read once, so the settlement and its discount or interest row carry the same time.
    const QTime agora = QTime::currentTime();
    QVariantMap principal{{QStringLiteral("DATA_PAG"), *dataPag},
                          {QStringLiteral("DATA_CON"), *dataCon},
                          {QStringLiteral("VALOR"), valor.paraDouble()},
                          {QStringLiteral("Cod_Histo"), *baixa.historico},
                          {QStringLiteral("TipoBaixa"), h ? h->tipoContabil : QString()},
                          {QStringLiteral("DATA_LANC"), hoje},
                          {QStringLiteral("Hora_Lanc"), agora},
                          {QStringLiteral("PAGOVEND"), ctx.UsuarioAtual},
                          {QStringLiteral("TDoc_Cod"), d_->duplicata.tdoc},
                          {QStringLiteral("Reduzido"), valorOuNulo(baixa.fluxo)},
                          {QStringLiteral("CodHisBx1"), valorOuNulo(baixa.histCaixa)},
                          {QStringLiteral("CodHisBx2"), valorOuNulo(baixa.contraFluxo)},
                          {QStringLiteral("Cod_Contab"), contaContabil != 0 ? QVariant(contaContabil) : QVariant()},
                          {QStringLiteral("Cod_Banco"), valorOuNulo(baixa.banco)},
                          {QStringLiteral("NR_CHEQUE"), baixa.cheque},
                          {QStringLiteral("Cod_Caixa"), valorOuNulo(baixa.operador)},
                          {QStringLiteral("FormaPagto"), valorOuNulo(baixa.formaPagto)},
                          {QStringLiteral("CodNegocio"), valorOuNulo(baixa.negocio)},
                          {QStringLiteral("OBS1"), baixa.obs1},
                          {QStringLiteral("Obs2"), baixa.obs2}};
    // An alteration must name the row it changes; an inclusion passes no number.
    if (!inclusao)
        principal.insert(QStringLiteral("Num_Seq"), baixa.numSeq);
    BaixaPreparada p;
    p.duplicata = c;
    p.alteracao = !inclusao;
    p.principal = principal;
    p.cheque = cheque;
    // Discount and interest rows follow the settlement with its dates, the
    // bank it began with and its operator.
    const auto seguinte = [&](Moeda v, int historico) {
        // These rows carry no counter account, cash flow code, business or payment form, which
        // matters below, where the last row feeds the lot and the remembered values.
        return QVariantMap{{QStringLiteral("DATA_PAG"), *dataPag},
                           {QStringLiteral("DATA_CON"), *dataCon},
                           {QStringLiteral("VALOR"), v.paraDouble()},
                           {QStringLiteral("Cod_Histo"), historico},
                           {QStringLiteral("Cod_Banco"), d_->bancoInicial != 0 ? QVariant(d_->bancoInicial) : QVariant()},
                           {QStringLiteral("Cod_Caixa"), valorOuNulo(baixa.operador)},
                           {QStringLiteral("DATA_LANC"), hoje},
                           {QStringLiteral("Hora_Lanc"), agora},
                           {QStringLiteral("PAGOVEND"), ctx.UsuarioAtual},
                           {QStringLiteral("TDoc_Cod"), d_->duplicata.tdoc}};
    };
    // Uses the discount history from the receivables configuration; a missing setting reads as 0.
    if (instalacoes::descontoNaBaixa(fat) && baixa.valorDesconto > Moeda() && tela.descontoVisivel)
        p.seguintes.push_back(seguinte(baixa.valorDesconto, de(d_->crecfg, "HistDesc").toInt()));
    // Interest already charged gets its own row under history 2. Otherwise a history whose `deve`
    // differs from "1" leads to a question, and "OK" marks the interest as still owed.
    if (receber && inclusao && JurosBaixa > Moeda()) {
        p.seguintes.push_back(seguinte(JurosBaixa, 2));
    } else if (h && h->deve != QLatin1String("1")) {
        p.deveJuro = dialogos().caixa(h->descricao + QStringLiteral(" => ") + QStringLiteral("DUPLICATA: ") + c.duplicata,
                                      QStringLiteral("Historico com opcao de juros/Despesas em aberto"),
                                      Botao::Ok | Botao::Cancelar) == Botao::Ok;
    }
    // The lot accounts for the last row written.
    const QVariantMap ultima = p.seguintes.empty() ? principal : p.seguintes.back();
    bool desistiu = false;
    // Has to run before the write, because it may open dialogs in which the user can still give
    // up.
    p.lote = loteContabil(ultima, c, *dataCon, desistiu);
    if (desistiu)
        return;
    if (p.lote && !empresaContabil.isEmpty() && tela.empresaContabilVisivel) {
        // The lot goes to the company chosen on the client panel.
        if (!existeBancoDoDiretorio(empresaContabil)) {
            dialogos().erro(QStringLiteral("Dados da empresa não encontrados: ") + lugarDoDiretorio(empresaContabil));
            return;
        }
        // When the chosen company uses this same database, the prefix stays empty and no attaching
        // is needed.
        if (localDoDiretorio(empresaContabil) != b.local()) {
            {
                // The other database is opened on its own to make sure both lot tables exist. The
                // inner block closes it again before it is attached below.
                std::unique_ptr<Banco> outra = abreBancoDoDiretorio(empresaContabil);
                outra->garanteTabela(QStringLiteral("LOTECTB"));
                outra->garanteTabela(QStringLiteral("Loteictb"));
            }
            // With the tables reached through this prefix, the lot can be written over the same
            // connection as the settlement.
            p.lote->prefixo = b.anexa(localDoDiretorio(empresaContabil));
        }
    }
    p.acompanhaSpc = instalacoes::acompanhaSpc(fat) && receber;
    p.nomeCliente = d_->clientes[QStringLiteral("NOME")].AsString();
    const QString campos = c.duplicata + QStringLiteral(" |CodClifor ") + QString::number(c.cliente) +
                           QStringLiteral(" |Dt Entrada") + DateToStr(c.entrada) + QStringLiteral(" |Dt Pagto ") +
                           baixa.dataPagamento;
    // Operation "I" marks an inclusion and "E" an edit; the text names the receivable, the client
    // and both dates.
    p.auditoria = AuditoriaBaixa{kJanela, inclusao ? QStringLiteral("I") : QStringLiteral("E"),
                                 (inclusao ? QStringLiteral("Inclusao de Baixa de Duplicata ")
                                           : QStringLiteral("Edição de Baixa de Duplicata ")) +
                                     campos};

    // ---- the write, whole or nothing ------------------------------------------------
    const std::optional<ResultadoBaixa> r = GravaBaixa(b, p, hoje);
    // Detached before the result is looked at, so a refused write also releases the other
    // database.
    if (p.lote && !p.lote->prefixo.isEmpty())
        b.desanexa(localDoDiretorio(empresaContabil));
    // Without a result the tab stays open with everything typed, ready for another try.
    if (!r)
        return;
    ultimaBaixa = r;
    lembrados.dataPagamento = *dataPag;
    lembrados.dataContabil = *dataCon;
    // These come from the last row written. After a discount or interest row, the fields it lacks
    // read as 0, and opcional shows them empty in the next inclusion.
    lembrados.banco = ultima.value(QStringLiteral("Cod_Banco")).toInt();
    lembrados.historico = ultima.value(QStringLiteral("Cod_Histo")).toInt();
    lembrados.contaContabil = ultima.value(QStringLiteral("Cod_Contab")).toInt();
    lembrados.fluxo = ultima.value(QStringLiteral("Reduzido")).toInt();
    lembrados.negocio = ultima.value(QStringLiteral("CodNegocio")).toInt();
    lembrados.formaPagto = ultima.value(QStringLiteral("FormaPagto")).toInt();
    if (inclusao && instalacoes::reciboPendente(fat))
        ReciboPendente = true;

    // ---- after the commit -------------------------------------------------------------
    if (receber && instalacoes::jurosNaBaixa(fat)) {
        // The coupon combines what dadosAutenticacao knows with the receivable as read at the
        // start. The balance is taken from the result, so it is the one after this settlement.
        DadosAutenticacao a = dadosAutenticacao(c);
        a.valorBaixa = valor;
        a.juros = JurosBaixa;
        a.duplicataBaixa = c.duplicata;
        a.operador = texto(baixa.operador);
        a.nota = d_->duplicata.nota;
        a.valor = d_->duplicata.valor;
        a.vencimento = d_->duplicata.vencimento;
        a.saldo = r->saldo.saldo;
        MostraAutenticacao(b, a, false);
    }
    if (r->lembreteSpc)
        dialogos().mostra(LembreteSpc);
    // The settlement is already written at this point; the message informs and undoes nothing.
    if (r->saldo.saldo < Moeda())
        dialogos().mostra(QStringLiteral("Saldo negativo"));
    // Shows the new balance and settlements on the same receivable before the tab closes.
    reabreLista(c);
    tela.abaBaixa = false;
    if (!ClienteChamada.isEmpty())
        tela.fechar = true;
    if (instalacoes::baixarUmPorVez(fat))
        tela.baixarHabilitado = true;
}

void BaixaDupliLogica::reabreLista(const ChaveDuplicata& c)
{
    // Closing and opening reads the rows again, which loses the position. The full five-part key
    // finds the same receivable, and its settlements are then reloaded.
    Table& t = d_->duplicatas;
    t.Close();
    t.Open();
    t.Locate(QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT"), {c.filial, c.sistema, c.cliente, c.duplicata, c.entrada});
    dsqDupliDataChange();
}

void BaixaDupliLogica::btSegViaClick()
{
    Banco* bp = banco();
    const std::optional<ChaveDuplicata> c = duplicataAtual();
    if (!bp || !c || !tela.segundaViaVisivel)
        return;
    Table& t = d_->duplicatas;
    // These installations reprint the booklet of the whole invoice, found by branch, invoice
    // number, client and entry date, in place of a coupon for one receivable.
    if (instalacoes::segundaViaPeloCarne(contexto().FatModNf)) {
        // The booklet of the receivable's invoice.
        std::optional<NotaCarne> n = NotaDoCarne(*bp, contexto().FilialAtual, int(t[QStringLiteral("Nota")].AsInteger()),
                                                 c->cliente, c->entrada);
        if (!n) {
            dialogos().mostra(QStringLiteral("Nota fiscal não existe"));
            return;
        }
        // Takes the system from the receivable's key, replacing whatever NotaDoCarne returned.
        n->sistema = c->sistema;
        EmiteCarne(motorRecibos(), *bp, *n);
        return;
    }
    DadosAutenticacao a = dadosAutenticacao(*c);
    // No settlement is in progress here, so the figures come from the current row of the list and
    // the settlement's own fields keep their defaults.
    a.nota = int(t[QStringLiteral("Nota")].AsInteger());
    a.valor = Moeda::deDouble(t[QStringLiteral("VALOR")].AsFloat());
    a.vencimento = t[QStringLiteral("DATA_VEN")].AsDate();
    a.saldo = Moeda::deDouble(t[QStringLiteral("Saldo")].AsFloat());
    MostraAutenticacao(*bp, a, true);
}

// A motor set on this object takes precedence over the shared one.
MotorImpressao& BaixaDupliLogica::motorRecibos() const { return motor ? *motor : motorImpressao(); }

// Gives the receivable's key and the sequence of the current settlement. Both outputs are written
// just when it returns true.
bool BaixaDupliLogica::baixaAtual(ChaveDuplicata& c, int& seq)
{
    const std::optional<ChaveDuplicata> d = duplicataAtual();
    Query& q = d_->baixas;
    if (!banco() || !d || !q.Active() || q.IsEmpty())
        return false;
    c = *d;
    seq = int(q[QStringLiteral("Num_Seq")].AsInteger());
    return true;
}

void BaixaDupliLogica::BotaoExcluirClick()
{
    ChaveDuplicata c;
    int seq = 0;
    if (!baixaAtual(c, seq))
        return;
    Banco& b = *banco();
    Query& q = d_->baixas;
    if (!TemPermissaoAtual(QStringLiteral("ExcluirBaixaDpl")))
        return;
    if (dialogos().confirma(QStringLiteral("Confirma exclusao da baixa ?\r\r"
                                           "Na tela a seguir, informe o motivo da exclusão com no mínimo 10 caracteres...")) !=
        Botao::Sim)
        return;
    // A cancelled entry and a reason under ten characters end the same way. Spaces count towards
    // the ten, because the text is not trimmed.
    const std::optional<QString> motivo =
        dialogos().entrada(QStringLiteral("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"), QString(), false);
    if (!motivo || motivo->size() < 10) {
        dialogos().erro(QStringLiteral("ATENÇÃO : Baixa de duplicata não excluida, você precisa informar o motivo da "
                                       "exclusão... tente novamente!"));
        return;
    }
    // The date of the settlement itself must lie in an open period, not today's date.
    const QDate pagamento = q[QStringLiteral("DATA_PAG")].AsDate();
    if (!ValidaDataProcessamento(QStringLiteral("FINANCEIRO"), pagamento))
        return;
    Contexto& ctx = contexto();
    // Describes the deletion for the password log, so it must be set before the password is asked.
    ctx.OperacaoLogSenha = QStringLiteral("E");
    ctx.TabelaLogSenha = QStringLiteral("BAIXADPL");
    ctx.RegistroLogSenha = QStringLiteral("Cliente: ") + QString::number(c.cliente) + QStringLiteral(" / Duplicata: ") + c.duplicata;
    if (!AutorizaSenhaFuncao(126))
        return;
    ExclusaoBaixa e;
    e.duplicata = c;
    e.numSeq = seq;
    // The configuration decides whether the accounting lot is removed along with the settlement.
    e.excluiLote = contabilComLote(de(d_->crecfg, "Contabil").toString());
    e.janela = kJanela;
    // The reason goes into the audit text, together with the sequence number that identifies the
    // deleted row.
    e.texto = QStringLiteral("Exclusao de Baixa de Duplicata ") + c.duplicata + QStringLiteral(" |CodClifor ") +
              QString::number(c.cliente) + QStringLiteral(" |Dt Entrada") + DateToStr(c.entrada) + QStringLiteral(" |Dt Pagto ") +
              DateToStr(pagamento) + QStringLiteral(" |Seq ") + QString::number(seq) + QStringLiteral("|Motivo:") + *motivo;
    // The list is read again when the deletion succeeded; otherwise it stays as it was.
    if (ExcluiBaixa(b, e, hoje))
        reabreLista(c);
}

bool BaixaDupliLogica::baixaComProblema()
{
    Query& q = d_->baixas;
    if (!q.Active() || q.IsEmpty())
        return false;
    // One missing date out of payment, accounting and entry is enough.
    return q[QStringLiteral("DATA_CON")].IsNull() || q[QStringLiteral("DATA_PAG")].IsNull() ||
           q[QStringLiteral("DATA_LANC")].IsNull();
}

void BaixaDupliLogica::ExcluirBaixacomproblema1Click()
{
    ChaveDuplicata c;
    int seq = 0;
    // Deletes a settlement with a missing date. There may be no payment date to test, so the
    // processing date check of BotaoExcluirClick is absent, as are the reason and the password.
    if (!baixaAtual(c, seq) || !baixaComProblema())
        return;
    if (!TemPermissaoAtual(QStringLiteral("ExcluirBaixaDpl")))
        return;
    if (dialogos().confirma(QStringLiteral("Confirma exclusao da baixa ?")) != Botao::Sim)
        return;
    // `excluiLote` is not set here and keeps its default, and the audit text is marked "(Error)".
    ExclusaoBaixa e;
    e.duplicata = c;
    e.numSeq = seq;
    e.janela = kJanela;
    e.texto = QStringLiteral("Exclusao de Baixa de Duplicata (Error) ") + c.duplicata + QStringLiteral(" |CodClifor ") +
              QString::number(c.cliente) + QStringLiteral(" |Dt Entrada") + DateToStr(c.entrada) + QStringLiteral(" |Seq ") +
              QString::number(seq);
    if (ExcluiBaixa(*banco(), e, hoje))
        reabreLista(c);
}

bool BaixaDupliLogica::reciboHabilitado()
{
    // The installation must have one of the two kinds of receipt, and the current settlement's
    // history must be of type "1". An unknown history gives no receipt.
    const int fat = contexto().FatModNf;
    if (!instalacoes::reciboNumerado(fat) && !instalacoes::reciboNaTelaGenerica(fat))
        return false;
    Query& q = d_->baixas;
    if (!q.Active() || q.IsEmpty())
        return false;
    const HistoricoBaixa* h = historico(int(q[QStringLiteral("Cod_Histo")].AsInteger()));
    return h && h->tipo == QLatin1String("1");
}

void BaixaDupliLogica::Button4Click()
{
    ChaveDuplicata c;
    int seq = 0;
    if (!reciboHabilitado() || !baixaAtual(c, seq))
        return;
    Banco& b = *banco();
    if (instalacoes::reciboNaTelaGenerica(contexto().FatModNf)) {
        // The presets are filled before the window is built, and the receivable's number goes
        // straight into its reference field.
        presetsRecibo().ReciboClientePadrao = c.cliente;
        presetsRecibo().ReciboValorPadrao = Moeda::deDouble(d_->baixas[QStringLiteral("VALOR")].AsFloat());
        TfoEmiteRecibo w(b);
        w.edRefPagto1->setText(c.duplicata);
        dialogos().executa(w);
        return;
    }
    // The confirmation ends the debt of a receipt, as a printed one does.
    ImprimeReciboBaixa(motorRecibos(), b, c, seq, contexto().UsuarioAtual, [this] { ReciboPendente = false; });
    // Reads the settlements again, so the list reflects what the receipt may have changed.
    dsqDupliDataChange();
}

void BaixaDupliLogica::ImprimirReciboGenrico1Click()
{
    ChaveDuplicata c;
    int seq = 0;
    if (!baixaAtual(c, seq))
        return;
    Query& q = d_->baixas;
    Table& t = d_->duplicatas;
    // Builds the receipt from the rows on screen and prints it without touching ReciboPendente, so
    // a receipt that is owed stays owed.
    const DadosRecibo r = reciboGenericoDaBaixa(c.sistema, d_->clientes[QStringLiteral("NOME")].AsString(),
                                                contexto().NomeFilialAtual, q[QStringLiteral("DATA_PAG")].AsDate(), c.duplicata,
                                                t[QStringLiteral("DATA_VEN")].AsDate(),
                                                Moeda::deDouble(q[QStringLiteral("VALOR")].AsFloat()));
    ImprimeReciboPagamento(r.dataPagamento, r.pagador, r.declarante, r.valor, r.vencimento, r.documento);
}

DadosAutenticacao BaixaDupliLogica::dadosAutenticacao(const ChaveDuplicata& c) const
{
    // Fills what both uses of the coupon share: branch, names, rate and client. The caller must
    // add invoice, value, due date and balance, and after a settlement also its amounts and
    // operator.
    const Contexto& ctx = contexto();
    Table& cli = d_->clientes;
    DadosAutenticacao a;
    a.filial = c.filial;
    // The store name is a text parameter kept per branch, looked up under the branch number.
    a.nomeLoja = LeParametroTexto(*banco(), QString::number(ctx.FilialAtual), QStringLiteral("NomeLojaAutenticacao"));
    a.nomeFilial = ctx.NomeFilialAtual;
    a.duplicata = c.duplicata;
    a.taxaMes = Moeda::deDouble(de(d_->crecfg, "Taxa_Mes").toDouble());
    a.cliente = c.cliente;
    a.nome = cli[QStringLiteral("NOME")].AsString();
    a.endereco = cli[QStringLiteral("ENDERECO")].AsString();
    a.cep = cli[QStringLiteral("COD_CEPEND")].AsString();
    a.bairro = cli[QStringLiteral("BAIRRO")].AsString();
    a.cidade = cli[QStringLiteral("CIDADE")].AsString();
    a.estado = cli[QStringLiteral("ESTADO")].AsString();
    return a;
}

} // namespace krav
