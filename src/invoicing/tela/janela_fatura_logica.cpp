/*
 * Holds what the invoice window does apart from its widgets: parameters, row colours, the list's
 * filter, opening and closing, and the print and consult commands. `FormCreate` reads the
 * parameters into copies shared by the program, then opens only the document list;
 * `abreDadosDoDocumento` opens the other tables later and `FormClose` closes those again. Print
 * and consult both go through `abreComando`, which finds the document again under a plain branch
 * filter, and through `naturezaDaNota`, which prints and restores the list's order. Callbacks such
 * as `ordemMudou` and `limpaFiltros` let the window follow, and are skipped when not set.
 */
#include "invoicing/tela/janela_fatura_logica.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/indice_na_busca.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/resultado.h"
#include "data/sessao.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/gravacao/transporte_nota.h"
#include "invoicing/tela/acoes_nfe_fatura.h"
#include "invoicing/tela/instalacoes_fatura.h"
#include "invoicing/tela/lista_notas.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <QDate>
#include <QScopeGuard>
#include <QSqlQuery>
#include <algorithm>
#include <utility>

namespace krav {

namespace {

// The values given to `Locate` must follow this order, type before number. `ChaveNota` is filled
// the other way round, number before type, so a key can't be passed on field by field as it
// stands.
const QString kChaveLista = QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA");
const QString kNaoLocalizou = QStringLiteral("Erro ao tentar localizar a nf para alteração!");

QString filialTexto() { return QString::number(contexto().FilialAtual); }

/// A typed date of a date box, or empty for a blank box.
QString semMascara(const QString& s)
{
    // An untouched date mask such as "  /  /    " loses its slashes and trims to nothing, so it
    // counts as blank.
    QString r = s;
    r.remove(QLatin1Char('/'));
    return r.trimmed();
}

} // namespace

// ---- parameters --------------------------------------------------------------------

const std::vector<ParametroTelaFatura>& parametrosLidosTelaFatura()
{
    // The second value tells the kind: true for a text, false for a yes/no parameter.
    // `ParametrosTelaFatura::le` pairs these entries by position with the values read, so one
    // table serves for names, kinds and order.
    static const std::vector<ParametroTelaFatura> p = {
        {"PermiteAlterarItemNfSaiBenef", false},
        {"PermiteAlterarItensNfComPedido", false},
        {"BloqueiaVendaFornecedores", false},
        {"IncluirNfFatSemTransporSempre", false},
        {"ImportacaoRateiosPorPeso", false},
        {"MostraTelaTransportadoraFaturamento", false},
        {"ExibeMaoDeObraNfTipo3", false},
        {"OrdemItensPesquisaFaturamento", true},
        {"EmpresasDispClonagemEntreEmp", true},
        {"ContaContabilFatAVistaDesdobDpl", true},
        {"ContaContabilFatAPrazoDesdobDpl", true},
        {"ContaContabilFatAMobDesdobDpl", true},
        {"DesativaObrigLctoCtbDesdobrDupl", false},
        {"TranportarItensNfParaMaoObra", false},
        {"MostrarTelaMaoObraServicos", false},
        {"RateioIcmsDepsItensNfProporc3Bases", false},
        {"CalcComissoesPorItemFat", false},
        {"BloqueiaDescontoItensFat", false},
        {"RatearIpiParcelas", false},
        {"LancaItTamanhoSemAgrValor", false},
        {"NovoDesdobramentoDuplicataFaturamento", false},
        {"ObrigaSelVendedorNfFat", false},
        {"ControlarDescontoItemPercVendedor", false},
        {"ListaPrecosFaturamentoPadrao", true},
        {"EmiteBoletosAposNfe", false},
        {"SomaRefItemNfFat", false},
        {"BloqVendaNfTipo3CliforSemCnpj", false},
        {"UsarDescProdTransportaItNfServ", false},
        {"HabilitaCertAnaliseQuimicaItemNf", false},
        {"CalcSubstTributGENERICO", false},
        {"GeraNfeAutomaticamente", false},
        {"NaoAtualizaSaldoDuranteMovimento", false},
    };
    return p;
}

// Two ways lead to the same maps. Without readers, the whole table is fetched at once and the last
// result may be reused; with at least one reader given, the parameters are asked for one by one,
// and the kind that has no reader still comes from the company database.
ParametrosTelaFatura ParametrosTelaFatura::le(const std::function<bool(const QString&)>& booleano,
                                              const std::function<QString(const QString&)>& texto)
{
    auto leBool = [&](const QString& n) {
        // Without a reader and without a company database, a yes/no parameter is false and a text
        // is empty.
        if (booleano)
            return booleano(n);
        return temBancoEmpresa() && LeParametroBooleano(bancoEmpresa(), filialTexto(), n);
    };
    auto leTexto = [&](const QString& n) {
        if (texto)
            return texto(n);
        return temBancoEmpresa() ? LeParametroTexto(bancoEmpresa(), filialTexto(), n) : QString();
    };
    ParametrosTelaFatura r;
    const std::vector<ParametroTelaFatura>& lidos = parametrosLidosTelaFatura();
    if (!booleano && !texto) {
        // One look-up of the branch's rows for the whole table, in its order;
        // the names made once, for every opening.
        static const QStringList nomes = [&lidos] {
            // Built by the first call and kept, in the order of the parameter table, so index i
            // means the same in `nomes`, `lidos` and `v`.
            QStringList n;
            n.reserve(qsizetype(lidos.size()));
            for (const ParametroTelaFatura& p : lidos)
                n << QString::fromLatin1(p.nome);
            return n;
        }();
        std::vector<ValorParametroLido> v;
        if (temBancoEmpresa())
            v = LeParametros(bancoEmpresa(), filialTexto(), nomes);
        // Without a company database `v` is still empty; filling it up with default values lets
        // each parameter get its entry in the maps below.
        v.resize(lidos.size());
        // The parameters seldom change between openings: the same values
        // hand back the tables made the last time, shared, not built again.
        thread_local std::vector<ValorParametroLido> ultimos;
        // One copy for each thread, so the comparison and the hand-back need no lock.
        thread_local ParametrosTelaFatura feitos;
        // `QString` treats a null and an empty text as equal, so the null state is compared apart;
        // otherwise a text going from null to empty would hand back the old tables.
        const auto iguais = [](const ValorParametroLido& a, const ValorParametroLido& b) {
            return a.booleano == b.booleano && a.texto == b.texto && a.texto.isNull() == b.texto.isNull();
        };
        // Before the first build `ultimos` is empty and `feitos` holds nothing, hence the first
        // test.
        if (!ultimos.empty() && std::equal(v.begin(), v.end(), ultimos.begin(), ultimos.end(), iguais))
            return feitos;
        for (size_t i = 0; i < lidos.size(); ++i) {
            if (lidos[i].texto)
                r.textos.insert(nomes[qsizetype(i)], v[i].texto);
            else
                r.booleanos.insert(nomes[qsizetype(i)], v[i].booleano);
        }
        // Moved only after the loop has taken the values; from here on `v` must not be read.
        ultimos = std::move(v);
        feitos = r;
        return r;
    }
    for (const ParametroTelaFatura& p : lidos) {
        const QString nome = QString::fromLatin1(p.nome);
        if (p.texto)
            r.textos.insert(nome, leTexto(nome));
        else
            r.booleanos.insert(nome, leBool(nome));
    }
    return r;
}

// A single instance for the whole program, made on first use. `FormCreate` fills it, and later
// readers such as `listaItensMostrada` see the values of the latest opening.
CopiasTelaFatura& copiasTelaFatura()
{
    static CopiasTelaFatura c;
    return c;
}

// Stays at 17 when there is no company database, no row for the state, a null percentage or a
// failed read. A failure is shown but doesn't stop the caller, and the result is both returned and
// kept in the shared copies.
double CarregaPercIcmsFilial()
{
    double perc = 17.0;
    const QString uf = contexto().UfFilial;
    try {
        if (temBancoEmpresa()) {
            Banco& b = bancoEmpresa();
            b.garanteTabela(QStringLiteral("Estado"));
            const QVariant v = b.escalar(QStringLiteral("SELECT PercIcms FROM Estado WHERE ESTADO = ?"), {uf});
            // An invalid value means no row came back, a null one that the row has no percentage;
            // both keep the default.
            if (v.isValid() && !v.isNull())
                perc = v.toDouble();
        }
    } catch (const std::exception& e) {
        dialogos().erro(QStringLiteral("Erro na leitura do percentual de icms da filial para fins de cálculo de subst. tributária : ") +
                        uf + QLatin1Char(' ') + QString::fromUtf8(e.what()));
    }
    copiasTelaFatura().PercIcmsUfFilial = perc;
    return perc;
}

// ---- colours --------------------------------------------------------------------------

EstiloLinhaNota estiloLinhaNota(const QString& chave, const QString& protocolo, bool anulada, const QString& sistema)
{
    // The tests run from general to special and each may overwrite the one before, so their order
    // decides the colour. A key with protocol "Cancelada" first turns blue, then red and bold;
    // with system "E" it ends orange.
    EstiloLinhaNota e;
    const bool temChave = !chave.trimmed().isEmpty();
    const QString p = protocolo.trimmed();
    if (temChave)
        e.cor = QColor(0, 0, 255);
    // A key without a protocol: the document still waits for its authorisation.
    if (temChave && p.isEmpty()) {
        e.cor = QColor(0, 128, 128);
        e.negrito = true;
    }
    if (p == QLatin1String("Cancelada")) {
        e.cor = QColor(255, 0, 0);
        e.negrito = true;
    }
    if (p == QLatin1String("Denegada")) {
        e.cor = QColor(128, 128, 0);
        e.negrito = true;
    }
    // Changes the colour alone, so bold set by an earlier test stays: an annulled document with a
    // key and no protocol is dark red and bold. A cancelled one keeps its red.
    if (p != QLatin1String("Cancelada") && anulada)
        e.cor = QColor(128, 0, 0);
    if (p == QLatin1String("Inutil.")) {
        e.cor = QColor(128, 0, 128);
        e.negrito = true;
    }
    // Comes last and so wins over all the states above, cancelled and denied included.
    if (sistema == QLatin1String("E") && temChave) {
        e.cor = QColor(255, 128, 0);
        e.negrito = true;
    }
    return e;
}

// The colours repeat those `estiloLinhaNota` sets, value by value; a change in one must be made in
// the other or the legend no longer explains the list.
std::vector<std::pair<QColor, QString>> legendaCoresNotas()
{
    return {{QColor(0, 0, 0), QStringLiteral("Não Eletrônica")},
            {QColor(0, 0, 255), QStringLiteral("Nf-e Enviada e Autorizada")},
            {QColor(0, 128, 128), QStringLiteral("Nf-e Aguardando Autorização de Uso")},
            {QColor(128, 128, 0), QStringLiteral("Nf-e Denegada")},
            {QColor(255, 0, 0), QStringLiteral("Nf-e Cancelada e Anulada")},
            {QColor(128, 0, 0), QStringLiteral("Nf Anulada")},
            {QColor(128, 0, 128), QStringLiteral("Numeração Inutilizada")},
            {QColor(255, 128, 0), QStringLiteral("NF-e de Estoque")}};
}

// ---- the filter ---------------------------------------------------------------------------

void FiltroNotas::limpa()
{
    dataInicial.clear();
    dataFinal.clear();
    cfop.clear();
    cliente.clear();
    numeroInicial.clear();
    numeroFinal.clear();
    // These two words stand for no condition in `montaFiltroNotas`, just as a blank text does.
    sistema = QStringLiteral("Todos");
    situacao = QStringLiteral("Todas");
    somenteEletronicas = false;
}

QStringList itensSistemaFiltro()
{
    // Only the first letter of a choice reaches the query ("F - Faturamento" becomes "F"), so a
    // new entry must begin with its stored code.
    return {QStringLiteral("Todos"), QStringLiteral("F - Faturamento"), QStringLiteral("S - Escrita Fiscal"),
            QStringLiteral("E - Estoque")};
}
// `montaFiltroNotas` compares these texts, and those of the delivery list, letter by letter. A
// changed wording here would silently drop the condition there.
QStringList itensSituacaoFiltro() { return {QStringLiteral("Todas"), QStringLiteral("Anuladas"), QStringLiteral("Notas Ok")}; }
QStringList itensEntregaFiltro()
{
    return {QStringLiteral("Todas"), QStringLiteral("Entrega realizada"), QStringLiteral("Entrega por realizar")};
}

// Builds the text and its bound values side by side; each placeholder added needs its value added
// in the same order. Branch 1 with numbers 100 to 200 gives "Filial = ? AND Num_Nota >= ? AND
// Num_Nota <= ?" with 1, 100, 200. The branch must stay first, since `aplicaFiltroLista` looks for
// it there.
bool montaFiltroNotas(const FiltroNotas& f, int filial, Banco& b, CondicaoNotas& saida, QString& erro)
{
    CondicaoNotas c{QStringLiteral("Filial = ?"), {filial}};
    auto inteiro = [&](const QString& texto, const QString& nome, QVariant& valor) {
        bool ok = false;
        // Read as 64 bits and then checked against the 32-bit range, so 3000000000 gives the
        // message and not a wrapped number.
        const qlonglong n = texto.trimmed().toLongLong(&ok);
        if (!ok || n < INT32_MIN || n > INT32_MAX) {
            erro = QStringLiteral("Valor inválido para %1: \"%2\"").arg(nome, texto);
            return false;
        }
        valor = int(n);
        return true;
    };
    auto data = [&](const QString& texto, QVariant& valor) {
        // The date is checked before it is turned into the engine's own form, so an impossible day
        // ends in a message and not in an empty list.
        const QDate d = LeDataMascara(texto.trimmed());
        if (!d.isValid()) {
            erro = QStringLiteral("Data inválida no período de emissão: \"%1\"").arg(texto);
            return false;
        }
        valor = b.paraMotor(QVariant(d), TipoCampo::Date);
        return true;
    };
    const auto preenchido = [](const QString& s) { return !s.trimmed().isEmpty(); };

    // Both ends are needed: with only one of them filled, the range is left out without a message.
    // The dates below follow the same rule.
    if (preenchido(f.numeroInicial) && preenchido(f.numeroFinal)) {
        QVariant a, z;
        if (!inteiro(f.numeroInicial, QStringLiteral("a numeração inicial"), a) ||
            !inteiro(f.numeroFinal, QStringLiteral("a numeração final"), z))
            return false;
        c.sql += QStringLiteral(" AND Num_Nota >= ? AND Num_Nota <= ?");
        c.valores << a << z;
    }
    // The mask is taken off for this test only; the reading itself gets the text with its slashes.
    if (!semMascara(f.dataInicial).isEmpty() && !semMascara(f.dataFinal).isEmpty()) {
        QVariant a, z;
        if (!data(f.dataInicial, a) || !data(f.dataFinal, z))
            return false;
        c.sql += QStringLiteral(" AND DT_ENTRADA >= ? AND DT_ENTRADA <= ?");
        c.valores << a << z;
    }
    // The column names are fixed here and are the only part put into the query's text; what the
    // user typed travels as a bound number. The same name appears in the error message.
    const std::pair<const QString*, const char*> inteiros[] = {
        {&f.cfop, "Nat_Oper"}, {&f.tipo, "Tipo_Nota"}, {&f.cliente, "Cod_Clifor"}};
    for (const auto& [texto, campo] : inteiros) {
        if (!preenchido(*texto))
            continue;
        QVariant v;
        if (!inteiro(*texto, QString::fromLatin1(campo), v))
            return false;
        c.sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(campo));
        c.valores << v;
    }
    // `COALESCE` makes a null key count like an empty one; a bare comparison with '' would give
    // null for it, which reads less plainly.
    if (f.somenteEletronicas)
        c.sql += QStringLiteral(" AND COALESCE(ChaveAcesso, '') <> ''");
    if (preenchido(f.sistema) && f.sistema != QLatin1String("Todos")) {
        c.sql += QStringLiteral(" AND SISTEMA = ?");
        // Keeps the code letter alone, as the column stores it.
        c.valores << f.sistema.left(1);
    }
    // The engine's own form of true, made once for both marks below.
    const QVariant verdade = b.paraMotor(QVariant(true), TipoCampo::Boolean);
    // Adds a condition only when the choice is one of the two given texts; a blank or any other
    // choice leaves the column out.
    auto marca = [&](const QString& escolha, const QString& sim, const QString& nao, const char* campo) {
        const QString col = QLatin1String(campo);
        if (escolha == sim) {
            c.sql += QStringLiteral(" AND %1 = ?").arg(col);
            c.valores << verdade;
        } else if (escolha == nao) {
            // a blank mark is not a true one
            c.sql += QStringLiteral(" AND (%1 IS NULL OR %1 <> ?)").arg(col);
            c.valores << verdade;
        }
    };
    marca(f.situacao, QStringLiteral("Anuladas"), QStringLiteral("Notas Ok"), "Anulada");
    marca(f.entrega, QStringLiteral("Entrega realizada"), QStringLiteral("Entrega por realizar"), "RetornoCanhoto");
    // Written only here, after the last check: when a value is refused, the caller's condition
    // keeps what it had and only `erro` is set.
    saida = c;
    return true;
}

// ---- rights -----------------------------------------------------------------------------------

const std::vector<PainelBloqueavel>& paineisBloqueaveis()
{
    // Each row is a tab, a panel on it and the name of a right. The right works in reverse: a user
    // who holds it finds the panel locked, as `paineisBloqueados` reads it.
    static const std::vector<PainelBloqueavel> p = {
        {"Cabecalho", "PCab_Principal", "Bloqueia(o)AltCabNfTipo1"},
        {"Cabecalho", "PCab_Importacao", "Bloqueia(o)AltNfCabImportTipo1"},
        {"Cabecalho", "PCab_Exportacao", "Bloqueia(o)AltNfCabExportTipo1"},
        {"Cabecalho", "PCab_Compras", "Bloqueia(o)AltNfCabComprasTipo1"},
        {"Cabecalho", "PCab_Nfe", "Bloqueia(o)AltNfCabNfeTipo1"},
        {"Escrita", "PEsc_Icms", "Bloqueia(o)AltNfEscIcmsTipo1"},
        {"Escrita", "PEsc_Ipi", "Bloqueia(o)AltNfEscIpiTipo1"},
        {"Escrita", "PEsc_Totais", "Bloqueia(o)AltNfEscTotaisNotaTipo1"},
        {"Escrita", "PEsc_OutrosImp", "Bloqueia(o)AltNfEscOutrosImpTipo1"},
        {"Escrita", "PEsc_OutrasInf", "Bloqueia(o)AltNfEscOutrasInfTipo1"},
    };
    return p;
}

// ---- the window's logic --------------------------------------------------------------------

JanelaFaturaLogica::JanelaFaturaLogica(MovFaturaLogica& logica, TDMMovPed& modulo)
    : l(logica), dm(modulo), imprimeNota([this] {
          // Without a print service nothing happens and no message is shown.
          ServicosGravacaoNota& s = servicosGravacaoNota();
          if (!s.ImprimeNotaFiscal)
              return;
          // The dispatcher reads the screen's mode while it prints; no
          // later print may inherit it, however this one ends.
          s.ModoEdicaoNotaImpressao = l.ModoEdicaoNota;
          const auto limpa = qScopeGuard([&s] { s.ModoEdicaoNotaImpressao.clear(); });
          s.ImprimeNotaFiscal();
      })
{
    // Opens the document's companion table when needed, gathers the transport data of the current
    // row and shows it. It relies on the list already standing on the right document.
    mostraTransporte = [this] {
        Table& notas = dm.TNotas;
        if (!dm.TNotas_3.Active())
            dm.TNotas_3.Open();
        DadosTransporte d = LeDadosTransporte(notas, dm.TNotas_3);
        dialogosNota().mostraTransporte(d, contexto().FatModNf, false, textoChaveNota(notas), TransportadorasLista(notas.banco()));
    };
}

// Last chance for an access row still waiting when the window goes without `FormClose`. An
// exception leaving a destructor would end the program, so all are swallowed.
JanelaFaturaLogica::~JanelaFaturaLogica()
{
    try {
        gravaAcesso();
    } catch (...) {
    }
}

void JanelaFaturaLogica::gravaAcesso()
{
    // The mark is cleared before writing, so the row is tried once for each opening: the calls
    // from `FormClose` and the destructor find nothing left to do, even after a failed write.
    if (!std::exchange(acessoPendente_, false))
        return;
    const Contexto& ctx = contexto();
    try {
        if (temBancoEmpresa())
            GravaLogSistema(ctx.FilialAtual, QStringLiteral("foMovFatura"), QStringLiteral("A"), ctx.UsuarioAtual, QString(),
                            QStringLiteral("Acesso Cad Nota Fiscal Completa"));
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
    }
}

// The list's resting condition, used on opening and again on closing. The branch leads the text,
// as `aplicaFiltroLista` expects.
CondicaoNotas JanelaFaturaLogica::filtroFilial() const
{
    CondicaoNotas c{QStringLiteral("Filial = ?"), {contexto().FilialAtual}};
    if (contexto().FatModNf == instalacoes::ListaSoFaturamento) {
        c.sql += QStringLiteral(" AND Sistema = ?");
        c.valores << QStringLiteral("F");
    }
    return c;
}

// Prepares the window in a set order: parameters first, as later choices read them, then the state
// the widgets copy from `criacao`, and last the list, placed on the branch's latest number. A
// failed read of the tax rate or of the price lists shows a message and the opening goes on.
void JanelaFaturaLogica::FormCreate()
{
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    l.SaidaPermitida = true;
    l.ConfigTabOrderItens();
    GravarColunasAoFechar = true;

    CopiasTelaFatura& copias = copiasTelaFatura();
    copias.parametros = ParametrosTelaFatura::le();
    const ParametrosTelaFatura& p = copias.parametros;
    l.PermiteAlterarItensNfComPedido = p.b(QStringLiteral("PermiteAlterarItensNfComPedido"));
    l.EmiteBoletosAposNfe = p.b(QStringLiteral("EmiteBoletosAposNfe"));

    // Starts from the defaults, so nothing of an earlier opening remains in it.
    criacao = EstadoCriacaoFatura();
    // With the lock on, the item discount stays open only to a logged-in user with external login
    // who holds the right named here.
    if (p.b(QStringLiteral("BloqueiaDescontoItensFat")))
        criacao.descontoItemHabilitado = ctx.LoginExterno && ctx.UsuarioLogado &&
                                         l.temPermissao(QStringLiteral("AcessoAplDescontoItNfFat"), false);

    // The audit row waits for the window to be up (its commit waits for the
    // disk); one still queued from an earlier creation is written first.
    gravaAcesso();
    acessoPendente_ = true;
    CarregaPercIcmsFilial();

    criacao.noTopo = fat == instalacoes::TelaFaturaNoTopo;
    criacao.filtroProdutoBeneficiamento = criacao.codigoBarrasOrigem = fat == instalacoes::FiltroProdutoBeneficiamento;
    l.UltimoTipoDesconto = QStringLiteral(" ");
    l.UltimoValorDesconto = Moeda();
    criacao.depositoPorCores = instalacoes::contem(instalacoes::DepositoPorCores, fat);

    // Only the list is opened here, with the columns it shows; the other
    // tabs open what they show.
    Table& notas = dm.TNotas;
    // Columns and filter are set before the table opens, so its first read already fetches the
    // right fields of the right rows.
    listaMostrada();
    aplicaFiltroLista(filtroFilial());

    // Three layers, the later winning: name by default, then the installation, then the parameter.
    // Installation 90 starts on the code, but the parameter "NOME" brings it back to the name; a
    // parameter with another text leaves the installation's choice.
    criacao.ordemPesquisaProduto = QStringLiteral("NOME");
    criacao.indiceProduto = QStringLiteral("Nome");
    if (instalacoes::contem(instalacoes::PesquisaProdutoPorCodigo, fat)) {
        criacao.ordemPesquisaProduto = QStringLiteral("CODIGO");
        criacao.indiceProduto = QString();
    } else if (instalacoes::contem(instalacoes::PesquisaProdutoPorReferencia, fat)) {
        // `indiceProduto` keeps "Nome" here, while the parameter's "REFERENCIA" further down
        // changes both.
        criacao.ordemPesquisaProduto = QStringLiteral("REFERENCIA"); // the list only
    }
    const QString ordem = p.t(QStringLiteral("OrdemItensPesquisaFaturamento"));
    if (ordem == QLatin1String("CODIGO")) {
        criacao.ordemPesquisaProduto = ordem;
        criacao.indiceProduto = QString();
    } else if (ordem == QLatin1String("NOME")) {
        criacao.ordemPesquisaProduto = ordem;
        criacao.indiceProduto = QStringLiteral("Nome");
    } else if (ordem == QLatin1String("REFERENCIA")) {
        criacao.ordemPesquisaProduto = ordem;
        criacao.indiceProduto = QStringLiteral("Referencia do produto");
    }

    try {
        Banco& b = notas.banco();
        b.garanteTabela(QStringLiteral("NomLista"));
        // Read at every opening: kept prepared on the connection.
        Resultado q = rodaPreparada(b, QStringLiteral("SELECT Descricao FROM NomLista WHERE Filial = ? ORDER BY Lista"),
                                    {ctx.FilialAtual});
        // The names are taken in the order of `Lista`, one entry for each row. A failure on the
        // way leaves those read so far and the window still opens.
        while (q.proxima())
            criacao.listasPreco << q.valor(0).toString();
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
    }
    criacao.descricaoItemHabilitada = !instalacoes::contem(instalacoes::DescricaoItemFechada, fat);
    criacao.imprimirConsultarVisiveis = ctx.SubModoFaturamento != QLatin1String("CTR");

    Table& f = DMFilial().TFilial;
    // Zero when the branch table is closed; the search then lands on the nearest document the
    // order offers.
    const QVariant ultima = f.Active() ? f[QStringLiteral("UltimaNota")].Value() : QVariant(0);
    const QVariantList naUltima{ctx.FilialAtual, ultima};
    // A list not yet open opens straight on the branch's last number: one
    // read, not the first page and then the search's.
    if (!notas.Active()) {
        try {
            notas.SetIndexName(QString());
            // Opened and already placed, so the usual opening and search below would only read
            // again.
            if (OpenEm(notas, naUltima))
                return;
        } catch (const std::exception&) {
            // the usual opening below, with its retries and message
            try {
                // A failed attempt may leave the table half open; closing it lets the code below
                // open it anew. An error from this closing is ignored, as the opening itself will
                // report what is wrong.
                notas.Close();
            } catch (const std::exception&) {
            }
        }
    }
    // Reached when the list was already open or the direct opening didn't succeed. The order is
    // set first because `FindNearest` compares the branch and number with the order in use.
    TrocaIndiceTabela(notas, QString());
    if (!notas.Active())
        notas.Open();
    notas.FindNearest(naUltima);
}

void JanelaFaturaLogica::aplicaFiltroLista(const CondicaoNotas& c)
{
    // The branch is held equal, not written in the text: it leads every
    // order of the list, so each page and search seeks straight into the
    // branch's rows.
    static const QString filial = QStringLiteral("Filial = ?");
    Table& notas = dm.TNotas;
    if (c.sql.startsWith(filial) && !c.valores.isEmpty()) {
        // "Filial = ? AND Sistema = ?" leaves " AND Sistema = ?"; dropping five characters gives
        // "Sistema = ?", with the values after the first. The branch alone leaves an empty rest
        // and so an empty filter. Text that goes on in another way, with OR for example, can't be
        // split and takes the general call at the end.
        const QString resto = c.sql.mid(filial.size());
        if (resto.isEmpty() || resto.startsWith(QLatin1String(" AND "))) {
            notas.DefineFiltro(resto.mid(5), c.valores.mid(1), {QStringLiteral("Filial")}, {c.valores.first()});
            return;
        }
    }
    // The general form: the whole condition as text, with no column held equal.
    notas.DefineFiltro(c.sql, c.valores, {}, {});
}

void JanelaFaturaLogica::listaMostrada()
{
    // A document shown on the other tabs widened the cursor's reads to
    // every field it touched; the list reads its own columns again.
    Table& notas = dm.TNotas;
    // While a document is being edited or added, its fields must stay as read, so the change of
    // columns waits for a later call. A closed table goes on, to be opened with the right columns.
    if (notas.State() != dsBrowse && notas.Active())
        return;
    const QStringList campos = ListaNotasLogica::camposLidos();
    if (notas.CamposLidos() != campos)
        notas.SetCamposLidos(campos);
}

void JanelaFaturaLogica::abreDadosDoDocumento()
{
    // Tables opened by an earlier call are still open, so a second call does nothing until
    // `FormClose` has emptied the list.
    if (!abertos_.empty())
        return;
    const int filial = contexto().FilialAtual;
    try {
        Table& cli = dm.TClifor;
        // Filter and link are set only on a table this window is about to open; one opened
        // elsewhere keeps its own settings. The link makes the client's row follow the document
        // the list stands on.
        if (!cli.Active()) {
            cli.SetFilter(QStringLiteral("Filial = ?"), {filial});
            cli.SetFiltered(true);
            cli.SetMasterSource(&dm.TNotas, QStringLiteral("Filial;Cod_Clifor"));
        }
        Table& prod = dm.TEstProma;
        if (!prod.Active()) {
            // Limits the products to the branch and to `SITUACAO` "1".
            prod.SetFilter(QStringLiteral("Filial = ? AND SITUACAO = ?"), {filial, QStringLiteral("1")});
            prod.SetFiltered(true);
        }
        for (DataSet* d : std::initializer_list<DataSet*>{&cli, &dm.TEstado, &dm.TNatuOper, &dm.THistEst, &prod, &dm.TAliqBase,
                                                          &dm.TNotas_3, &dm.TNotai, &dm.TNotai_3}) {
            // Already open by someone else: it is used as it is and not recorded, so `FormClose`
            // won't close it under its owner.
            if (d->Active())
                continue;
            d->Open();
            // Recorded only after `Open` succeeded. If a later table fails, those opened before it
            // are still known and get closed.
            abertos_.push_back(d);
        }
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
    }
}

// Returns false when the window must stay open, after telling the user why. Both refusals come
// before anything is closed or written, so the window can carry on as it was.
bool JanelaFaturaLogica::FormClose()
{
    if (!l.SaidaPermitida) {
        dialogos().erro(
            QStringLiteral("A nota esta em modo ALTERAÇÃO e você promoveu alterações nos itens. Para sair grave a nota..."));
        return false;
    }
    const DataSetState e = dm.TNotas.State();
    // Only an inclusion under way holds the window here; an open edit in another mode passes this
    // test.
    if ((e == dsEdit || e == dsInsert) && l.ModoEdicaoNota == QLatin1String("I")) {
        dialogos().erro(QStringLiteral("A nota esta em modo INCLUSÃO. Para sair cancele ou grave a nota..."));
        return false;
    }
    gravaAcesso();
    // Closed in the reverse of the opening order, so the tables opened last go first and the
    // clients, if opened here, come at the end.
    for (auto it = abertos_.rbegin(); it != abertos_.rend(); ++it)
        (*it)->Close();
    // Undoes the link made in `abreDadosDoDocumento`, so the client table no longer follows this
    // list.
    if (!abertos_.empty())
        dm.TClifor.SetMasterSource(nullptr, QString());
    abertos_.clear();
    // Drops the user's search conditions, so the list table goes back to the branch's resting
    // filter.
    aplicaFiltroLista(filtroFilial());
    return true;
}

// ---- the list ------------------------------------------------------------------------------------

bool JanelaFaturaLogica::BotaoFiltrarClick(const FiltroNotas& f)
{
    // Nothing is applied until the whole filter was understood; after a refused value the list
    // keeps its former condition.
    Table& notas = dm.TNotas;
    CondicaoNotas c;
    QString erro;
    if (!montaFiltroNotas(f, contexto().FilialAtual, notas.banco(), c, erro)) {
        dialogos().erro(erro);
        return false;
    }
    aplicaFiltroLista(c);
    return true;
}

// Exactly 500 documents are listed without a question; from 501 on the answer must be yes.
void JanelaFaturaLogica::BotaoListarClick()
{
    if (dm.TNotas.RecordCount() > 500 &&
        dialogos().confirma(QStringLiteral("A listagem de notas desta consulta tem mais de 500 registros, deseja mesmo "
                                           "listar?\r\rEstabeleça filtros para reduzir a consulta clicando no botão + Mais "
                                           "Opções...")) != Botao::Sim)
        return;
    if (relatorioLista)
        relatorioLista();
}

void JanelaFaturaLogica::BotaoAtualizarClick()
{
    Table& notas = dm.TNotas;
    if (!notas.Active())
        return;
    const bool vazio = notas.IsEmpty();
    // The key is copied before the reload, since the cursor may stand elsewhere afterwards. An
    // empty list has no row to read and gets a blank key that is not used.
    const ChaveNota k = vazio ? ChaveNota() : ChaveNota{int(notas[QStringLiteral("Filial")].AsInteger()),
                                                          int(notas[QStringLiteral("Num_Nota")].AsInteger()),
                                                          int(notas[QStringLiteral("Tipo_Nota")].AsInteger()),
                                                          int(notas[QStringLiteral("Cod_Clifor")].AsInteger()),
                                                          notas[QStringLiteral("DT_ENTRADA")].AsDate()};
    // The reload lands on the document the clerk stood on, one read of the
    // page from it (the next one in the order when another station removed
    // it), rather than reading the list from its start and seeking it again.
    const bool pousou = !vazio && RefreshNaAtual(notas);
    // Taken for an empty list or when the direct reload could not place itself; the full reload
    // then needs the `Locate` at the end to find the document again.
    if (!pousou)
        notas.Refresh();
    if (dm.TNotas_3.Active())
        dm.TNotas_3.Refresh();
    if (!vazio && !pousou)
        notas.Locate(kChaveLista, {k.Filial, k.Tipo_Nota, k.Num_Nota, k.Cod_Clifor, k.Dt_Entrada});
}

// `apaga` removes the stored column layout; the window must then be closed and opened again to
// show the default one.
void JanelaFaturaLogica::RestauraPadraoGrade(const std::function<void()>& apaga, bool semMensagem)
{
    if (apaga)
        apaga();
    // Without this, closing the window would store the columns on screen and undo the reset.
    GravarColunasAoFechar = false;
    if (!semMensagem)
        dialogos().mostra(QStringLiteral("Para concluir esta alteração, a tela deverá ser fechada!!!"));
}

// ---- print and consult ------------------------------------------------------------------------------

bool JanelaFaturaLogica::abreComando(ChaveNota& k, int& indiceOrdem)
{
    // The common start of print and consult: remembers the document and the order, switches the
    // list to the number order under the branch filter alone, then finds the document again. On
    // true the list stands on it, and `k` and `indiceOrdem` hold what `restauraLista` needs; on
    // false the message has been shown.
    Table& notas = dm.TNotas;
    l.SaidaPermitida = true;
    // An order not in the list gives -1, which `restauraLista` takes as nothing to restore.
    indiceOrdem = lista ? int(ListaNotasLogica::ordens().indexOf(lista->ordem())) : 1;
    // Must come before the order and filter change, which move the cursor. With a closed or empty
    // list `k` stays blank, and its number 0 ends in the message below.
    if (notas.Active() && !notas.IsEmpty())
        k = ChaveNota{int(notas[QStringLiteral("Filial")].AsInteger()), int(notas[QStringLiteral("Num_Nota")].AsInteger()),
                      int(notas[QStringLiteral("Tipo_Nota")].AsInteger()), int(notas[QStringLiteral("Cod_Clifor")].AsInteger()),
                      notas[QStringLiteral("DT_ENTRADA")].AsDate()};
    ListaNotasLogica::Mudanca m;
    if (lista)
        lista->mudaOrdem(QStringLiteral("Nota"), {}, m);
    else
        TrocaIndiceTabela(notas, QString());
    if (ordemMudou)
        ordemMudou();
    // The user's conditions are lifted so they can't hide the document. This is the bare branch
    // condition, without the system letter `filtroFilial` may add, and it stays after the command;
    // `limpaFiltros` lets the window clear its boxes to match.
    aplicaFiltroLista(CondicaoNotas{QStringLiteral("Filial = ?"), {contexto().FilialAtual}});
    if (!notas.Active())
        notas.Open();
    if (limpaFiltros)
        limpaFiltros();
    // The document may have been removed by another station since the list was read, so a failed
    // search is a normal outcome here.
    if (k.Num_Nota == 0 || !notas.Locate(kChaveLista, {k.Filial, k.Tipo_Nota, k.Num_Nota, k.Cod_Clifor, k.Dt_Entrada})) {
        dialogos().erro(kNaoLocalizou);
        return false;
    }
    return true;
}

void JanelaFaturaLogica::sistemaDaNatureza()
{
    // Compared as text, so it holds for old three-digit and newer four-digit natures alike: "5102"
    // and "512" come after "500" and give "0", "1102" and "312" come before and give "1".
    const QString s = dm.TNotas[QStringLiteral("Nat_Oper")].AsString() >= QLatin1String("500") ? QStringLiteral("0")
                                                                                                 : QStringLiteral("1");
    // Set in the shared context and in the window's logic together, so the printing that follows
    // finds the same value in both.
    contexto().SistemaDuplicata = contexto().SistemaPedido = s;
    l.SistemaDuplicata = s;
}

// Checks that the document's nature exists, prints, and puts the list back. An unknown nature
// shows two messages and returns before the print.
bool JanelaFaturaLogica::naturezaDaNota(const ChaveNota& k, int indiceOrdem)
{
    Table& notas = dm.TNotas;
    Table& nat = dm.TNatuOper;
    const QVariant natureza = notas[QStringLiteral("Nat_Oper")].Value();
    const QString complemento = notas[QStringLiteral("COMPLNATOP")].AsString();
    if (!nat.Active())
        nat.Open();
    // The key is the pair of nature and complement: a nature registered only with another
    // complement isn't found. The search also leaves the nature table on the row the document
    // uses.
    if (!nat.FindKey({natureza, complemento})) {
        dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: ") + natureza.toString() + QLatin1Char('-') + complemento);
        dialogos().mostra(QStringLiteral("Tributacao da nota esta incorreta"));
        return false;
    }
    if (imprimeNota)
        imprimeNota();
    // Only after the print, which works on the row the list stands on.
    restauraLista(k, indiceOrdem);
    return true;
}

void JanelaFaturaLogica::restauraLista(const ChaveNota& k, int indiceOrdem)
{
    const QStringList ordens = ListaNotasLogica::ordens();
    // The index comes from `abreComando` and can be -1, so both bounds are tested before it is
    // used.
    if (lista && indiceOrdem >= 0 && indiceOrdem < ordens.size()) {
        ListaNotasLogica::Mudanca m;
        lista->mudaOrdem(ordens[indiceOrdem], {}, m);
        if (ordemMudou)
            ordemMudou();
    }
    // Changing the order may move the cursor, so the document is searched once more, also when no
    // order was restored.
    dm.TNotas.Locate(kChaveLista, {k.Filial, k.Tipo_Nota, k.Num_Nota, k.Cod_Clifor, k.Dt_Entrada});
}

void JanelaFaturaLogica::BotaoImprimirClick()
{
    // A mode left over from an earlier consult would otherwise reach the print dispatcher through
    // `imprimeNota`.
    l.ModoEdicaoNota.clear();
    ChaveNota k;
    int indice = 0;
    if (!abreComando(k, indice))
        return;
    Table& notas = dm.TNotas;
    // For a document with a key, yes hands over to the electronic invoice's own screen and ends
    // here. Any other answer goes on to the ordinary print below.
    if (!notas[QStringLiteral("ChaveAcesso")].AsString().trimmed().isEmpty() &&
        dialogos().confirma(QStringLiteral("Nota Eletrônica : Deseja imprimir Danfe ?")) == Botao::Sim) {
        if (acoesNfeFatura().ConsultaNfe)
            acoesNfeFatura().ConsultaNfe(l);
        return;
    }
    if (mostraTransporte)
        mostraTransporte();
    // Set before the print, which may depend on the side, incoming or outgoing, the document
    // belongs to.
    sistemaDaNatureza();
    naturezaDaNota(k, indice);
}

void JanelaFaturaLogica::BotaoConsultarClick()
{
    ChaveNota k;
    int indice = 0;
    if (!abreComando(k, indice))
        return;
    // Saved before the command branches, so the position is known on both ways; `abreComando` has
    // just put the list in the "Nota" order, which is why that name is stored.
    l.PosicaoListaSalva = MovFaturaLogica::PosicaoLista{QStringLiteral("Nota"), k};
    Table& notas = dm.TNotas;
    // Both are needed for the electronic consult: a key and system "F". A document with a key from
    // another system is shown through the print path.
    if (!notas[QStringLiteral("ChaveAcesso")].AsString().trimmed().isEmpty() &&
        notas[QStringLiteral("SISTEMA")].AsString() == QLatin1String("F")) {
        if (acoesNfeFatura().ConsultaNfe)
            acoesNfeFatura().ConsultaNfe(l);
        return;
    }
    sistemaDaNatureza();
    // "C" tells the print dispatcher that the document is only consulted; `imprimeNota` copies it
    // for the length of the call.
    l.ModoEdicaoNota = QStringLiteral("C");
    naturezaDaNota(k, indice);
}

// ---- tabs ---------------------------------------------------------------------------------------------

QStringList JanelaFaturaLogica::paineisBloqueados(const QString& aba)
{
    // Empty unless a type 1 document is being altered by a logged-in user with external login;
    // each of these must hold before a right is asked for.
    QStringList r;
    const Contexto& ctx = contexto();
    if (l.ModoEdicaoNota != QLatin1String("A") || dm.TNotas[QStringLiteral("Tipo_Nota")].AsInteger() != 1 ||
        !(ctx.LoginExterno && ctx.UsuarioLogado))
        return r;
    // Only the panels of the tab shown are considered, and holding the right is what puts a panel
    // on the list.
    for (const PainelBloqueavel& p : paineisBloqueaveis())
        if (aba == QLatin1String(p.aba) && l.temPermissao(QString::fromLatin1(p.direito), false))
            r << QString::fromLatin1(p.painel);
    return r;
}

EstadoListaItens JanelaFaturaLogica::listaItensMostrada()
{
    EstadoListaItens e;
    Table& notas = dm.TNotas;
    auto n = [&](const char* nome) -> Field& { return notas.FieldByName(QString::fromLatin1(nome)); };
    // Type 4 documents take no new items; changing existing ones is decided further down.
    e.incluir = n("Tipo_Nota").AsInteger() != 4;
    if (contexto().FatModNf == instalacoes::ItensFechadosComDuplicatas) {
        // Stays blank when the look-up finds nothing or fails, which counts as a nature without
        // receivables, so the items stay open.
        QVariant gera;
        try {
            Table& nat = dm.TNatuOper;
            if (!nat.Active())
                nat.Open();
            gera = nat.Lookup(QStringLiteral("Cod_NatOpe;COMPLNATOP"), {n("Nat_Oper").Value(), n("COMPLNATOP").AsString()},
                              QStringLiteral("GERA_DUPL"));
        } catch (const std::exception&) {
        }
        const int hist = int(n("Est_Hist").AsInteger());
        // At this installation, nature 5102 with receivables and history 1 closes both adding and
        // changing; nature 3102 or history 20 leaves them as they were.
        if (gera.toString() == QLatin1String("S") && hist != 20 && hist != 23 && !n("Nat_Oper").AsString().startsWith(QLatin1Char('3')))
            e.incluir = e.alterar = false;
    }
    // Runs last, so with complement "D" the parameter alone decides whether items may be changed,
    // whatever the test above set. Adding is not touched.
    if (n("COMPLNATOP").AsString() == QLatin1String("D"))
        e.alterar = copiasTelaFatura().parametros.b(QStringLiteral("PermiteAlterarItemNfSaiBenef"));
    // Showing the list starts afresh: no item counts as being altered any more.
    l.ItemEmAlteracao = false;
    return e;
}

// These three answer from the number passed in alone, without reading the context or the window's
// state.
bool JanelaFaturaLogica::duploCliqueAbreObservacoes(int fat) { return instalacoes::contem(instalacoes::ObservacoesNoDuploClique, fat); }
bool JanelaFaturaLogica::itensPorCodigo(int fat) { return fat == instalacoes::ItensPesquisaPorCodigo; }
bool JanelaFaturaLogica::mostraVendaAPrazo(int fat) { return fat == instalacoes::VendaAPrazoNoCabecalho; }

} // namespace krav
