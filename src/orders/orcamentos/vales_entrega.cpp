#include "orders/orcamentos/vales_entrega.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "orders/orcamentos/instalacoes_orcamentos.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "print/listagem_texto.h"
#include "print/motor_impressao.h"
#include "ui/campo_dados.h"

#include <QScopeGuard>

namespace krav {

namespace {

// The frame hands its callbacks the base type. The cast holds because ValeLogica's own constructor
// passes this configuration to the base; used with another logic class it would be undefined
// behaviour.
ValeLogica& vale(CabecalhoItensLogica& l) { return static_cast<ValeLogica&>(l); }

} // namespace

// The callbacks receive the logic as a parameter and capture nothing, so the configuration can be
// built before the ValeLogica object exists, as its constructor does.
ConfigCabecalhoItens configVale()
{
    ConfigCabecalhoItens c;
    ConfigCadastro& h = c.cabecalho;
    h.classe = QStringLiteral("TFoCadVales");
    h.nomeForm = QStringLiteral("FoCadVales");
    h.titulo = QStringLiteral("Cadastro de Vales");
    // Called before the settings below, so that where both set the same member the voucher's own
    // value stands.
    cabecalhoOrcam(h);
    h.senhaExcluir = 146;
    h.paginas = {{QStringLiteral("Vale"), {}}};
    auto& cs = h.campos;
    {
        auto& e = acrescentaCampo(cs, "Num_Orcam", "EdNumero", "Número");
        // Shown but not typed: the item rows are tied to the header by this number.
        e.somenteLeitura = true;
        e.tituloGrade = QStringLiteral("Nº Vale");
        e.posicaoGrade = 0;
    }
    {
        auto& e = acrescentaCampo(cs, "Data_Cad", "EdData", "Data");
        e.tipo = TipoControle::Data;
        e.posicaoGrade = 1;
    }
    {
        auto& e = acrescentaCampo(cs, "Nome_Solic", "EdSolicitante", "Solicitante");
        e.tituloGrade = QStringLiteral("Nome Solicitante");
        e.posicaoGrade = 2;
    }
    {
        auto& e = acrescentaCampo(cs, "Fone_Solic", "EdTelefone", "Telefone");
        e.tituloGrade = QStringLiteral("Fone Solicitante");
        e.posicaoGrade = 3;
    }
    {
        auto& e = acrescentaCampo(cs, "Cod_Clifor", "EdCliente", "Cliente");
        e.dica = QStringLiteral("Código do cliente: o nome vem do cadastro");
    }

    c.campoNumero = QStringLiteral("Num_Orcam");
    c.paginaItens = QStringLiteral("Ítens");
    c.itens.tabela = QStringLiteral("Orcam_I");
    c.itens.camposMestre = {QStringLiteral("Filial"), QStringLiteral("Num_Orcam")};
    c.itens.campoOrdinal = QStringLiteral("Num_Item");
    c.colunasItens = {{QStringLiteral("Num_Item"), QStringLiteral("It")},
                      {QStringLiteral("Cod_Reduz"), QStringLiteral("Codigo")},
                      {QStringLiteral("Descr_Prod"), QStringLiteral("Descrição Produto")},
                      {QStringLiteral("Quantidade"), QStringLiteral("Quantidade")},
                      {QStringLiteral("Preco_Unit"), QStringLiteral("Preco Un.")},
                      {QStringLiteral("Num_Pedido"), QStringLiteral("Pedido")},
                      {QStringLiteral("It_Pedido"), QStringLiteral("It.")},
                      {QStringLiteral("Formula"), QStringLiteral("Formula")}};
    c.camposItem = {{QStringLiteral("Quantidade"), QStringLiteral("Quantidade")},
                    {QStringLiteral("Preco_Unit"), QStringLiteral("Preço")},
                    {QStringLiteral("Descr_Prod"), QStringLiteral("Descrição")}};

    c.novoCabecalho = [](CabecalhoItensLogica&, Table& t) { t[QStringLiteral("Data_Cad")].SetAsDate(QDate::currentDate()); };
    c.validaCabecalho = [](CabecalhoItensLogica& l) {
        // A voucher is its items: without one nothing is saved and the
        // header stays in front.
        int itens = 0;
        // `itens` starts at 0, so a count that could not be read is refused in the same way as an
        // empty voucher.
        executaComAviso([&] {
            itens = l.Tabela.banco()
                        .escalar(QStringLiteral("SELECT COUNT(*) FROM Orcam_I WHERE Filial = ? AND Num_Orcam = ?"),
                                 {l.filialDocumento(), l.numero()})
                        .toInt();
        });
        if (itens > 0)
            return true;
        l.mostraItens(false);
        return false;
    };
    // The first check that fails is returned with the field it concerns; an empty RecusaItem
    // accepts the item. Num_Pedido is not among the panel's fields, so it is picking an order item
    // that satisfies the last check.
    c.validaItem = [](CabecalhoItensLogica& l, Table& i) -> RecusaItem {
        if (vale(l).semChecagem_)
            return {};
        if (i[QStringLiteral("Quantidade")].AsFloat() <= 0)
            return {QStringLiteral("Quantidade inválida!"), QStringLiteral("Quantidade")};
        if (i[QStringLiteral("Preco_Unit")].AsFloat() <= 0)
            return {QStringLiteral("Preço zerado!"), QStringLiteral("Preco_Unit")};
        if (i[QStringLiteral("Num_Pedido")].AsInteger() == 0)
            return {QStringLiteral("Não foi selecionado item de pedido!"), QStringLiteral("Descr_Prod")};
        return {};
    };
    // The handler may be unset, and calling an empty std::function throws, hence the test.
    c.aposGravar = [](CabecalhoItensLogica& l) {
        if (vale(l).abreEmissao)
            vale(l).abreEmissao(l.filialDocumento(), l.numero());
    };
    return c;
}

// The queries are only described here; abreItens and pedidoMudou bind their parameters and open
// them.
ValeLogica::ValeLogica(Banco* banco) : CabecalhoItensLogica(configVale(), banco), Pedidos(banco), ItensPedido(banco)
{
    // SITUACAO is compared as text. An order where it is null is left out, since neither
    // comparison is then true.
    Pedidos.SetSQL(QStringLiteral("SELECT Filial, SISTEMA, Num_PdCp, Cod_Clifor, DT_EMISSAO FROM Pdcps"
                                  " WHERE Filial = :FIL AND Cod_Clifor = :CLI AND (SITUACAO < '3' OR SITUACAO = '4')"
                                  " ORDER BY Num_PdCp"));
    Pedidos.TipoDoCampo(QStringLiteral("DT_EMISSAO"), TipoCampo::Date);
    Pedidos.AfterOpen = [](DataSet& d) {
        d[QStringLiteral("Num_PdCp")].DisplayLabel = QStringLiteral("Pedido");
        d[QStringLiteral("DT_EMISSAO")].DisplayLabel = QStringLiteral("Emissão");
    };
    // Chains the two lists: a move in the orders rereads the items.
    Pedidos.AfterScroll = [this](DataSet&) { pedidoMudou(); };
    // The balance is ordered less cancelled less delivered, with null as 0: 10 ordered, 2
    // cancelled and a null delivery give 8. Without COALESCE that one null would make the whole
    // balance null.
    ItensPedido.SetSQL(QStringLiteral(
        "SELECT Num_Item, DESCR_PROD,"
        " COALESCE(QUANTIDADE, 0) - COALESCE(QT_CANCELA, 0) - COALESCE(QT_ENTREGE, 0) AS Qtd_Saldo,"
        " Formula, Cod_Reduz, PRECO_UNIT, UnidPreco, Qtd_Pecas FROM Pdcpi"
        " WHERE Filial = :FIL AND SISTEMA = :SIS AND Num_Pdcp = :PED AND Cod_Clifor = :CLI ORDER BY Num_Item"));
    // Qtd_Saldo is an expression, for which SQLite has no declared column type, so its type is
    // stated here.
    ItensPedido.TipoDoCampo(QStringLiteral("Qtd_Saldo"), TipoCampo::Float);
    ItensPedido.TipoDoCampo(QStringLiteral("Qtd_Pecas"), TipoCampo::Float);
    ItensPedido.TipoDoCampo(QStringLiteral("PRECO_UNIT"), TipoCampo::Float);
    ItensPedido.AfterOpen = [](DataSet& d) {
        d[QStringLiteral("Num_Item")].DisplayLabel = QStringLiteral("It.");
        d[QStringLiteral("DESCR_PROD")].DisplayLabel = QStringLiteral("Descrição");
        d[QStringLiteral("Qtd_Saldo")].DisplayLabel = QStringLiteral("Saldo");
    };
}

// Members are destroyed in reverse order of declaration, so ItensPedido goes before Pedidos.
// Clearing the handler first keeps a late scroll of Pedidos from reaching pedidoMudou when the
// item query no longer exists.
ValeLogica::~ValeLogica()
{
    Pedidos.AfterScroll = nullptr;
}

// The tables have to exist before the base shows the form; if that step fails the base is not
// called.
bool ValeLogica::FormShow()
{
    return executaComAviso([&] { garanteTabelasOrcamentos(Tabela.banco()); }) && CabecalhoItensLogica::FormShow();
}

// The order lists served the voucher just saved, so they close after a successful save and stay
// open after a refused one. The result is that of the save, whatever happens while closing.
bool ValeLogica::BotaoGravarClick()
{
    const bool ok = CabecalhoItensLogica::BotaoGravarClick();
    if (ok)
        executaComAviso([&] {
            Pedidos.Close();
            ItensPedido.Close();
        });
    return ok;
}

// The name goes to Nome_Solic, the column by which the open-voucher listing sorts and groups.
bool ValeLogica::escolheCliente(int codigo)
{
    return copiaCliente(codigo, {{QStringLiteral("NOME"), QStringLiteral("Nome_Solic")}});
}

// Works only while the header is being edited, and shows the items' page only after the orders
// opened without error. The old items are closed first, so none of a previous client's rows stay
// behind.
bool ValeLogica::abreItens()
{
    if (!editando())
        return false;
    const bool ok = executaComAviso([&] {
        ItensPedido.Close();
        Pedidos.Close();
        Pedidos.ParamByName(QStringLiteral("FIL"), filialDocumento());
        Pedidos.ParamByName(QStringLiteral("CLI"), int(Tabela[QStringLiteral("Cod_Clifor")].AsInteger()));
        Pedidos.Open();
    });
    if (!ok)
        return false;
    // Called directly, so that an empty order list is handled too: the items stay closed and the
    // view is still told.
    pedidoMudou();
    mostraItens(true);
    return true;
}

// The trimmed text has to be a whole number: "12a" or nothing typed gives false. True means that
// the search ran, not that the order was found, as Locate's result is not passed on.
bool ValeLogica::pesquisaPedido(const QString& texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok || !Pedidos.Active())
        return false;
    return executaComAviso([&] { Pedidos.Locate(QStringLiteral("Num_PdCp"), QVariantList{n}); });
}

void ValeLogica::pedidoMudou()
{
    executaComAviso([&] {
        ItensPedido.Close();
        if (!Pedidos.Active() || Pedidos.IsEmpty())
            return;
        ItensPedido.ParamByName(QStringLiteral("FIL"), Pedidos[QStringLiteral("Filial")].Value());
        ItensPedido.ParamByName(QStringLiteral("SIS"), Pedidos[QStringLiteral("SISTEMA")].Value());
        ItensPedido.ParamByName(QStringLiteral("PED"), Pedidos[QStringLiteral("Num_PdCp")].Value());
        ItensPedido.ParamByName(QStringLiteral("CLI"), Pedidos[QStringLiteral("Cod_Clifor")].Value());
        ItensPedido.Open();
    });
    if (aoMudarItens)
        aoMudarItens();
}

// Looks at the order and the item both cursors stand on, so both queries must be open on a row.
// One posting is enough, whatever its quantity.
bool ValeLogica::temProducao()
{
    return Tabela.banco()
               .escalar(QStringLiteral("SELECT COUNT(*) FROM BxPrvPrd WHERE Filial = ? AND Sistema = ? AND Cod_CliFor = ?"
                                       " AND Num_PdCp = ? AND Sequencia = ?"),
                        {Pedidos[QStringLiteral("Filial")].Value(), Pedidos[QStringLiteral("SISTEMA")].Value(),
                         Pedidos[QStringLiteral("Cod_Clifor")].Value(), Pedidos[QStringLiteral("Num_PdCp")].Value(),
                         ItensPedido[QStringLiteral("Num_Item")].Value()})
               .toInt()
           > 0;
}

// Copies the balance and the order's price first; the two lot rules then replace price or quantity
// where the installation has them. Nothing is posted here: saving `item` is left to the caller.
void ValeLogica::preencheDoPedido(Table& item)
{
    const int inst = contexto().FatModNf;
    DataSet& o = ItensPedido;
    const Moeda preco = Moeda::deDouble(o[QStringLiteral("PRECO_UNIT")].AsFloat());
    const Moeda saldo = Moeda::deDouble(o[QStringLiteral("Qtd_Saldo")].AsFloat());
    const Moeda pecas = Moeda::deDouble(o[QStringLiteral("Qtd_Pecas")].AsFloat());
    const QString formula = o[QStringLiteral("Formula")].AsString();
    item[QStringLiteral("Cod_Reduz")].SetValue(o[QStringLiteral("Cod_Reduz")].Value());
    item[QStringLiteral("Descr_Prod")].SetAsString(o[QStringLiteral("DESCR_PROD")].AsString().left(45));
    item[QStringLiteral("Quantidade")].SetAsFloat(saldo.paraDouble());
    item[QStringLiteral("Preco_Unit")].SetAsFloat(preco.paraDouble());
    // A lot needs the unit LT, in either case, and a piece count other than zero, which also keeps
    // the division below from dividing by zero.
    const bool lote = o[QStringLiteral("UnidPreco")].AsString().trimmed().compare(QLatin1String("LT"), Qt::CaseInsensitive) == 0
                      && pecas != Moeda();
    if (lote && instalacoes::valeSoProduzido(inst)) {
        // A lot priced whole is delivered in pieces: the piece's price is
        // the lot's value over its pieces, where the formula has a density.
        const QVariant densidade = Tabela.banco().escalar(
            QStringLiteral("SELECT Densidade FROM Formula WHERE Filial = ? AND Cod_Reduz = ? AND Formula = ?"),
            {filialDocumento(), o[QStringLiteral("Cod_Reduz")].Value(), formula});
        // A missing, null or zero density leaves the order's price. Otherwise a balance of 2 lots
        // at 150,00 with 100 pieces gives 2 * 150 / 100 = 3,00 a piece.
        if (densidade.isValid() && !densidade.isNull() && densidade.toDouble() != 0)
            item[QStringLiteral("Preco_Unit")].SetAsFloat((saldo * preco / pecas).paraDouble());
    }
    // Asked apart from the price rule, so one can apply without the other. Where both do, the 2
    // lots of the example become 100 pieces at 3,00, still 300,00 in all.
    if (lote && instalacoes::valeEmPecas(inst))
        item[QStringLiteral("Quantidade")].SetAsFloat(pecas.paraDouble());
    // These two fields link the voucher item to its order item; validaItem requires the first and
    // the listing joins on both.
    item[QStringLiteral("Num_Pedido")].SetValue(Pedidos[QStringLiteral("Num_PdCp")].Value());
    item[QStringLiteral("It_Pedido")].SetValue(o[QStringLiteral("Num_Item")].Value());
    item[QStringLiteral("Formula")].SetAsString(formula);
}

// Without an item being entered or a current order item it returns false and touches nothing. Past
// that point a missing production or an error cancels the entry, so a half-filled item is not left
// to be saved.
bool ValeLogica::escolheItemPedido()
{
    if (!editandoItem() || !ItensPedido.Active() || ItensPedido.IsEmpty())
        return false;
    bool ok = false;
    executaComAviso([&] {
        if (instalacoes::valeSoProduzido(contexto().FatModNf) && !temProducao()) {
            dialogos().informa(QStringLiteral("Item sem quantidade produzida."));
            return;
        }
        preencheDoPedido(Itens());
        ok = true;
    });
    if (!ok)
        cancelarItem();
    else if (aoMudarItens)
        aoMudarItens();
    return ok;
}

// Items without production or balance are skipped and do not stop the batch, so true can also mean
// that nothing was copied. A refused insert or save does stop it and undoes the items already
// written.
bool ValeLogica::todos()
{
    if (!editando() || !ItensPedido.Active() || ItensPedido.IsEmpty())
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma inclusão de todos itens do pedido ?")) != Botao::Sim)
        return false;
    // An item half entered by hand is dropped first, since the loop starts entries of its own.
    cancelarItem();
    const bool producao = instalacoes::valeSoProduzido(contexto().FatModNf);
    semChecagem_ = true;
    // Clears the flag on each way out, so a failed batch does not leave the checks off for items
    // entered by hand.
    auto volta = qScopeGuard([this] { semChecagem_ = false; });
    const bool ok = executaComAviso([&] {
        // The order's items go in together or not at all.
        Transacao tr(Tabela.banco());
        // The loop moves the query's own cursor, because temProducao and preencheDoPedido read the
        // current row.
        for (ItensPedido.First(); !ItensPedido.Eof(); ItensPedido.Next()) {
            if (producao && !temProducao()) {
                dialogos().informa(QStringLiteral("Item ") + ItensPedido[QStringLiteral("Num_Item")].AsString()
                                   + QStringLiteral(" sem quantidade produzida."));
                continue;
            }
            // Nothing left to deliver: a voucher item of zero or a negative
            // quantity would only disturb the order's balance.
            if (ItensPedido[QStringLiteral("Qtd_Saldo")].AsFloat() <= 0)
                continue;
            if (!itens().incluir())
                Abort();
            preencheDoPedido(Itens());
            if (!itens().gravar())
                Abort();
        }
        tr.confirma();
    });
    // The transaction undid the rows in the database only. The open entry is cancelled and the
    // master key set again, so that the item table does not go on with rows that were undone.
    if (!ok)
        executaComAviso([&] {
            if (itens().editando())
                itens().cancelar();
            itens().defineMestre(chaveDocumento() + QVariantList{numero()});
        });
    atualizaTotal();
    return ok;
}

// ---- the open-voucher listing ------------------------------------------------------

void escreveValesEmAberto(MotorImpressao& m, Banco& b, const FiltroValesEmAberto& f)
{
    garanteTabelasOrcamentos(b);
    // The callback below reads the columns by position, so their order is fixed. The LEFT JOIN
    // keeps a voucher item whose order item is gone, with nulls in columns 4 to 7.
    QString sql = QStringLiteral(
        "SELECT c.Num_Orcam, c.Cod_Clifor, c.Nome_Solic, c.Data_Cad,"
        " p.QUANTIDADE, p.QT_CANCELA, p.QT_ENTREGE, p.PRECO_UNIT"
        // The headers lead (CROSS JOIN keeps SQLite from walking every
        // voucher item of the branch first); items and order items by key.
        "  FROM Orcam_C c CROSS JOIN Orcam_I i"
        "  LEFT JOIN Pdcpi p ON p.Filial = c.Filial AND p.SISTEMA = '0' AND p.Num_Pdcp = i.Num_Pedido"
        "   AND p.Cod_Clifor = c.Cod_Clifor AND p.Num_Item = i.It_Pedido"
        // the period as the date index orders it, so the headers are sought
        " WHERE c.Filial = ? AND %1 >= ? AND %1 <= ?"
        "   AND i.Filial = c.Filial AND i.Num_Orcam = c.Num_Orcam AND i.Num_Pedido <> 0")
                      .arg(expressaoOrdem(b, QStringLiteral("c.Data_Cad"), TipoCampo::Date, true, false));
    QVariantList valores{f.filial, b.paraMotor(f.inicio, TipoCampo::Date), b.paraMotor(f.fim, TipoCampo::Date)};
    if (f.cliente != 0) {
        sql += QStringLiteral(" AND c.Cod_Clifor = ?");
        valores << f.cliente;
    }
    // Both group breaks depend on this order: a voucher's rows come together, and so do the
    // vouchers under one name.
    sql += QStringLiteral(" ORDER BY c.Nome_Solic, c.Num_Orcam, i.Num_Item");
    const QString titulo = QStringLiteral("VALES EM ABERTO - PERIODO: ") + DateToStr(f.inicio) + QStringLiteral(" A ")
                           + DateToStr(f.fim);
    const QString n13 = QStringLiteral("%13.2n");
    // Gives the next free line, starting a page with its headings when the bottom margin is
    // reached. With 66 lines a page, 62 is the last line used and 63 turns the page.
    const auto linha = [&]() -> int {
        if (++m.LinhaAtual > m.LinhasPorPagina - 4) {
            m.NovaPaginaRelatorio(titulo, QString());
            const int r = ++m.LinhaAtual;
            m.ImprimeTextoPosicao(r, 1, QStringLiteral("N.VALE"));
            m.ImprimeTextoPosicao(r, 9, QStringLiteral("CLIENTE"));
            m.ImprimeTextoPosicao(r, 57, QStringLiteral("EMISSAO"));
            m.ImprimeTextoPosicao(r, 67, QStringLiteral("VALOR EM ABERTO"));
            m.ImprimeTextoPosicao(++m.LinhaAtual, 1, QString(80, QLatin1Char('-')));
            ++m.LinhaAtual;
        }
        return m.LinhaAtual;
    };
    const auto totalLinha = [&](const QString& rotulo, Moeda valor) {
        const int r = linha();
        m.ImprimeTextoPosicao(r, 40, rotulo);
        m.ImprimeTextoPosicao(r, 66, Format(n13, {valor}));
    };

    // Beyond the limit of a usual page (100 > 62 with 66 lines), so the first call of linha()
    // opens the first page.
    m.LinhaAtual = 99;
    Moeda doCliente, geral;
    QString nomeAnterior;
    bool primeiro = true;
    // One voucher spans its items' rows: it is written when the next one
    // starts, with what its items left open.
    struct Atual {
        int numero = 0, cliente = 0;
        QString nome;
        QDate data;
        Moeda valor;
        // Set once a row gives the voucher a reason to be listed; fechaVale skips unmarked ones,
        // totals included.
        bool marcado = false;
    } v;
    bool temVale = false;
    // Writes the voucher gathered in `v`, after the previous client's total when the name changes.
    // The break is on the name, not the code, so one client under two names gets two totals. A
    // total of zero is left out here.
    const auto fechaVale = [&] {
        if (!temVale || !v.marcado)
            return;
        if (!primeiro && v.nome != nomeAnterior && doCliente != Moeda()) {
            totalLinha(QStringLiteral("Total do cliente:"), doCliente);
            doCliente = Moeda();
        }
        primeiro = false;
        nomeAnterior = v.nome;
        const int r = linha();
        m.ImprimeTextoPosicao(r, 1, Format(QStringLiteral("%6.6d"), {v.numero}));
        m.ImprimeTextoPosicao(r, 9, Format(QStringLiteral("%6.6d"), {v.cliente}));
        m.ImprimeTextoPosicao(r, 16, v.nome);
        m.ImprimeTextoPosicao(r, 54, DateToStr(v.data));
        m.ImprimeTextoPosicao(r, 66, Format(n13, {v.valor}));
        doCliente += v.valor;
        geral += v.valor;
    };
    ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& q) {
        const int numero = int(q.inteiro(0));
        if (!temVale || numero != v.numero) {
            fechaVale();
            v = Atual{};
            v.numero = numero;
            v.cliente = int(q.inteiro(1));
            v.nome = q.texto(2).trimmed();
            v.data = q.data(3);
            temVale = true;
        }
        // The return comes before the sum, which is why these vouchers show 0,00.
        if (f.todos) {
            v.marcado = true;
            return;
        }
        if (q.nulo(4))
            return; // the order item is gone: nothing of it is open
        // 10 ordered, 2 cancelled and 5 delivered leave 3; at 1,50 that adds 4,50. Each item is
        // rounded before it is added, and one delivered beyond its order is ignored instead of
        // lowering the others.
        const Moeda aberto = q.moeda(4) - (q.moeda(5) + q.moeda(6));
        if (aberto > Moeda()) {
            v.valor += ArredondaAbnt(2, aberto * q.moeda(7));
            v.marcado = true;
        }
    });
    // No later row closes the last voucher, so it is closed here. Without rows this does nothing
    // and both totals print as zero.
    fechaVale();
    totalLinha(QStringLiteral("Total do cliente:"), doCliente);
    totalLinha(QStringLiteral("Total geral:"), geral);
    m.ImprimePagina();
}

bool ImprimeValesEmAberto(MotorImpressao& m, Banco& b, const FiltroValesEmAberto& f)
{
    ConfigListagem c;
    c.largura = 80;
    c.codigoCompactacao = MotorImpressao::Normal;
    c.ordem = ConfigListagem::Ordem::ConfiguraEDepoisConfirma;
    // Holds `b` and `f` by reference, so the configuration must not outlive this call.
    c.paginas = [&](MotorImpressao& mo) { escreveValesEmAberto(mo, b, f); };
    return ExecutaListagem(m, c, {});
}

} // namespace krav
