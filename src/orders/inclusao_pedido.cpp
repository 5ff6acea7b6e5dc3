// The order list's commands: inclusion, alteration and consultation,
// deletion and the list's print.

#include "orders/inclusao_pedido.h"
#include "orders/edicao_cursor.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/inclusao/dias_atraso.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "orders/configuracao_pedidos.h"
#include "orders/instalacoes_pedidos.h"
#include "orders/movpedidos_logica.h"
#include "services/log_sistema.h"
#include "services/parametros.h"
#include "services/registro.h"
#include "services/saldo_limite_credito.h"
#include "services/senhas.h"

#include <QDateTime>
#include <QSqlQuery>

namespace krav {

namespace {

const QString kJanelaPedido = QStringLiteral("foMovPedidos");
const QString kChave = QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor");
// Stands in CreditoDisponivel when the credit control does not run, so it reads as a very high
// balance rather than zero.
const Moeda kSemLimite = Moeda::deDouble(999999999.00);

using pedidos::emEdicao;

/// One row of a table by its key fields, opened on a cursor of its own.
void abreLinha(Table& t, const QStringList& campos, const QVariantList& valores)
{
    // Closed first, so a shared table already open on another row is read anew with this filter. A
    // key that matches nothing leaves the table empty, which the callers test with IsEmpty.
    t.Close();
    t.DefineFiltro(QString(), {}, campos, valores);
    t.Open();
}

/// The command's button disabled for its run, enabled on every exit.
struct BotaoOcupado {
    TelaMovPedidos& tela;
    explicit BotaoOcupado(TelaMovPedidos& t) : tela(t) { tela.habilitaIncluir(false); }
    ~BotaoOcupado() { tela.habilitaIncluir(true); }
};

} // namespace

BarraPedidos::BarraPedidos(MovPedidosLogica& logica, TelaMovPedidos& tela, TDMMovPed& dm)
    : l_(logica), tela_(tela), dm_(dm)
{
    // The services get working defaults here and can be replaced afterwards. tiposPedido reads the
    // context when it is called, so it follows a change of branch or of sales and purchase mode.
    saldoLimiteCredito = [](int cliente) { return SaldoLimiteCredito(cliente, 0); };
    diasAtraso = [](int cliente, const QString& modo) { return DiasAtrasoCliente(cliente, modo); };
    tiposPedido = [] {
        const Contexto& c = contexto();
        return TiposPedido(c.FatModNf, c.SistemaPedido == QLatin1String("1"),
                           DMFilial().TFilial[QStringLiteral("NOME")].AsString());
    };
    garanteTabelasPedido(dm.TPdcps.banco());
    // Natuoper, Notas, Notai and BxPrvPrd are named directly in the SQL further down, so they must
    // exist before a command runs.
    for (const char* t : {"DadosCon", "Notas", "Notai", "BxPrvPrd", "Natuoper"})
        dm.TPdcps.banco().garanteTabela(QString::fromLatin1(t));
}

void BarraPedidos::marco(const char* nome) const
{
    // Optional hook told which stage was reached, such as numero, cabecalho or contador; without
    // it the stages pass silently.
    if (l_.marco)
        l_.marco(nome);
}

EscolhasPedido& escolhasPedido()
{
    // One set of choices for the whole process: the seller dialog fills it and BotaoIncluirClick
    // reads it, so an old choice lasts until it is overwritten.
    static EscolhasPedido e;
    return e;
}

bool BarraPedidos::autoriza(int senha) { return l_.autorizaSenha ? l_.autorizaSenha(senha) : false; }

// ---- numbers ----------------------------------------------------------------------------------

std::optional<int> BarraPedidos::tomaNumeroVenda()
{
    // The counter holds the last number used: UltPedido 120 makes 121, written back at once. The
    // write is done before the inclusion dialog opens, so another user can take 122 meanwhile.
    Table& cfg = dm_.TPedidCfg;
    abreLinha(cfg, {QStringLiteral("Filial")}, {contexto().FilialAtual});
    if (cfg.IsEmpty()) {
        dialogos().mostra(QStringLiteral("Filial nao cadastrada no arquivo PedidCfg"));
        return std::nullopt;
    }
    if (!TravaRegistro(cfg, EsperaNumeracaoMs)) {
        dialogos().mostra(QStringLiteral("Não conseguiu buscar número do próximo pedido."));
        return std::nullopt;
    }
    const int numero = int(cfg[QStringLiteral("UltPedido")].AsInteger()) + 1;
    cfg[QStringLiteral("UltPedido")].SetAsInteger(numero);
    if (!GravaRegistro(cfg)) {
        // Drops the edit that TravaRegistro began, so the row is not held after the failure.
        cfg.Cancel();
        dialogos().mostra(QStringLiteral("Não conseguiu buscar número do próximo pedido."));
        return std::nullopt;
    }
    return numero;
}

bool BarraPedidos::DevolveNumeroPedido(int numero)
{
    // Runs from the exit guard of the inclusion. The counter is read afresh and locked before the
    // comparison, so no other user can move it between the test and the write.
    Table& cfg = dm_.TPedidCfg;
    abreLinha(cfg, {QStringLiteral("Filial")}, {contexto().FilialAtual});
    if (cfg.IsEmpty() || !TravaRegistro(cfg, EsperaNumeracaoMs))
        return false;
    // With 121 taken and the counter now at 122, going back to 120 would lead to 122 being given
    // twice, so 121 stays as a gap.
    if (cfg[QStringLiteral("UltPedido")].AsInteger() != numero) {
        cfg.Cancel();
        return false;
    }
    cfg[QStringLiteral("UltPedido")].SetAsInteger(numero - 1);
    if (!GravaRegistro(cfg)) {
        cfg.Cancel();
        return false;
    }
    return true;
}

// ---- credit ---------------------------------------------------------------------------------------

// The credit checks of the inclusion (stops as the installation says) and
// of the alteration (only the expired date stops). False: stop.
bool BarraPedidos::checaCredito(Table& cli, bool inclusao)
{
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    const int cliente = int(cli[QStringLiteral("Cod_Clifor")].AsInteger());
    // A client without a date is not checked. The limit still holds on the date itself, since
    // today must be later to count as expired.
    const QDate validade = cli[QStringLiteral("DT_VALCONC")].AsDate();
    const auto senhaCredito = [&] {
        // The log fields are set just before password 139 is asked, so they name this client and
        // not what an earlier question left there.
        c.TabelaLogSenha = QStringLiteral("CLIFOR");
        c.RegistroLogSenha = QStringLiteral("Cliente: %1").arg(cliente);
        c.OperacaoLogSenha.clear();
        return autoriza(139);
    };
    // 1
    if (validade.isValid() && hoje() > validade) {
        dialogos().erro(QStringLiteral("DATA DO LIMITE DE CREDITO VENCIDO"));
        if (!instalacoes::creditoVencidoComSenha(inst) || !senhaCredito())
            return false;
    }
    // 2: a balance that cannot be read fails the check
    Moeda saldo;
    if (instalacoes::valesNoSaldo(inst))
        saldo += TotalValesEmAberto(dm_.TPdcps.banco(), c.FilialAtual, QStringLiteral("0"), cliente);
    const std::optional<Moeda> receber = saldoLimiteCredito(cliente);
    if (!receber)
        return false;
    saldo += *receber;
    // Kept for abre, which adds the order's own total to it after this check.
    l_.SaldoAbertoCliente = saldo;
    // A balance equal to the limit passes: with 1000.00 against 1000.00 nothing is said, with
    // 1000.01 owed the message comes.
    const Moeda limite = Moeda::deDouble(cli[QStringLiteral("LIMITCRED")].AsFloat());
    // 3
    if (limite < saldo) {
        dialogos().informa(QStringLiteral("SALDO EM ABERTO MAIOR QUE CREDITO"));
        if (inclusao) {
            // Here the order may still be entered, but marked as not released.
            if (inst == 86 || inst == 239)
                l_.PedidoLiberado = false;
            else if (!instalacoes::saldoAcimaComSenha(inst) || !senhaCredito())
                return false;
        }
    }
    // 4
    if (inclusao) {
        // A limit of 5000.00 with 1200.00 open leaves 3800.00. The result is negative when the
        // order goes on above the limit. The alteration computes its own figure, with the order's
        // total included.
        l_.CreditoDisponivel = limite - saldo;
        tela_.mostraCredito(l_.CreditoDisponivel);
    }
    // 5
    const QString modo = DMFilial().TFilial[QStringLiteral("FATDIASATR")].AsString().trimmed().toUpper();
    if (modo == QLatin1String("D") || modo == QLatin1String("M")) {
        const std::optional<int> dias = diasAtraso(cliente, modo);
        // Arrears that cannot be read stop a new order but let an existing one open.
        if (!dias)
            return !inclusao;
        // Reaching MAXDIASATR is allowed: 30 days against 30 pass, 31 do not.
        if (*dias > cli[QStringLiteral("MAXDIASATR")].AsInteger()) {
            dialogos().informa(QStringLiteral("Cliente com excesso de dias em aberto: %1").arg(*dias));
            if (inclusao) {
                if (inst == 86 || inst == 239)
                    l_.PedidoLiberado = false;
                else if (!senhaCredito())
                    return false;
            }
        }
    }
    return true;
}

// ---- "Incluir" --------------------------------------------------------------------------------------

bool BarraPedidos::BotaoIncluirClick()
{
    // Runs in stages: take a number, ask for number and client, check the client and the credit,
    // write the header, then find and lock it for editing. The two guard objects restore the
    // button and deal with the number on the way out, so a plain return is enough at any stage.
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    const bool venda = c.SistemaPedido != QLatin1String("1");
    const QString sistema = venda ? QStringLiteral("0") : QStringLiteral("1");
    Table& h = dm_.TPdcps;
    Banco& b = h.banco();
    Table& compras = dm_.TComprCfg;
    // Declared before saida and so destroyed after it: the button comes back only when the
    // counters have been dealt with.
    BotaoOcupado ocupado(tela_);

    // 1
    l_.PedidoGravado = true;
    l_.PedidoLiberado = true;
    l_.AcaoPedido = QStringLiteral("I");
    l_.OperacaoLiberada = true;
    l_.LimiteCreditoExcedido = false;
    l_.ItensEntradosNaAlteracao = false;
    l_.ValorTotalPedido = Moeda();
    l_.memoria = MovPedidosLogica::MemoriaItem();
    l_.VendedorItens = 0;
    l_.OrdemServicoAtual = 0;
    tela_.escolheSituacao(0);
    tela_.habilitaVendedores(true);
    // The client table is shared with the invoice screens, whose client
    // picker leaves it following the invoice header: followed so, the
    // inclusion dialog would list only that header's client, or none.
    dm_.TClifor.SetMasterSource(nullptr, QString());

    // 2
    int proposto = 0;
    if (!venda) {
        // For a purchase the counter row is locked and kept in edit while the dialog is open; its
        // new value is posted only with the header. A second purchase inclusion in the branch
        // finds the row held meanwhile.
        abreLinha(compras, {QStringLiteral("Filial")}, {c.FilialAtual});
        if (compras.IsEmpty()) {
            dialogos().mostra(QStringLiteral("Filial nao cadastrada no arquivo ComprCfg"));
            return false;
        }
        if (!TravaRegistro(compras))
            return false;
        proposto = int(compras[QStringLiteral("UltOrdComp")].AsInteger()) + 1;
    } else {
        // A sales number is written to the counter now and given back on refusal, so the row is
        // not held during the dialog.
        const std::optional<int> n = tomaNumeroVenda();
        if (!n)
            return false;
        proposto = *n;
    }
    marco("numero");

    // Every exit below frees the purchase counter and, for a sales order,
    // gives its number back while it is still the last one taken.
    bool numeroFica = false;
    struct Saida {
        BarraPedidos& barra;
        Table& compras;
        bool venda;
        int numero;
        // A reference, so the destructor sees the value the flag has at the exit and not the one
        // it had here.
        bool& fica;
        ~Saida()
        {
            if (emEdicao(compras))
                compras.Cancel();
            if (venda && !fica)
                barra.DevolveNumeroPedido(numero);
        }
    } saida{*this, compras, venda, proposto, numeroFica};

    // 3
    const QString titulo = venda ? QStringLiteral("Inclusão de Pedido") : QStringLiteral("Inclusão de Ordem de Compra");
    const std::optional<EscolhaInclusaoPedido> escolha =
        dialogoInclusao ? dialogoInclusao(proposto, titulo) : std::nullopt;
    if (!escolha)
        return false;

    // 4
    const int numero = escolha->numero;
    const int cliente = escolha->cliente;
    // 102's seller numbering gave the branch number back in the dialog
    if (venda && inst == 102 && numero != proposto)
        numeroFica = true;
    Table cli(QStringLiteral("Clifor"), &b);
    abreLinha(cli, {QStringLiteral("Filial"), QStringLiteral("Cod_Clifor")}, {c.FilialAtual, cliente});
    if (cli.IsEmpty()) {
        dialogos().mostra(QStringLiteral("Cliente nao cadastrado"));
        return false;
    }
    const auto fc = [&cli](const char* n) -> Field& { return cli[QString::fromLatin1(n)]; };
    if (instalacoes::saldoDevedorNaInclusao(inst) && saldoDevedorCliente)
        saldoDevedorCliente(cliente);

    // 5
    if (instalacoes::totaisConsumidorSemIpi(inst)) {
        // With a single order type the client must be 30000; with several, 30000 is the one
        // refused.
        const bool soUm = tiposPedido().size() == 1;
        if (soUm && cliente != 30000) {
            dialogos().mostra(QStringLiteral("Opção somente para consumidor"));
            return false;
        }
        if (!soUm && cliente == 30000) {
            dialogos().mostra(QStringLiteral("Opção não podo ser para consumidor"));
            return false;
        }
    }

    // 6
    l_.CreditoDisponivel = kSemLimite;
    // checaCredito replaces the placeholder balance when it gets that far; false ends the
    // inclusion before any header exists.
    if (venda && c.ControlaLimiteCredito && !checaCredito(cli, true))
        return false;

    // 7
    if (inst == 241)
        tela_.habilitaVendedores(!(fc("Sistema").AsString() == QLatin1String("0") && fc("Cod_Vend1").AsInteger() != 1));

    // 8, 9: header, client index and counters in one transaction
    Table& filial = DMFilial().TFilial;
    const auto ff = [&filial](const char* n) -> Field& { return filial[QString::fromLatin1(n)]; };
    const int vendedorEscolhido = escolhasPedido().VendedorEscolhido;
    double comissaoEscolhido = 0;
    if (vendedorEscolhido != 0)
        comissaoEscolhido = b.escalar(QStringLiteral("SELECT COMISSAO FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                                      {c.FilialAtual, vendedorEscolhido})
                                .toDouble();
    const bool consumidor = cliente == 30000 || cliente == 40000;
    const bool histObrigatorio =
        LeParametroBooleano(b, QString::number(c.FilialAtual), QStringLiteral("ObrigaSelecaoHistPedido"));
    // a typed number above the counter raises it on the listed installations
    Table& vendas = dm_.TPedidCfg;
    bool sobeVendas = false;
    if (venda && instalacoes::numeroDigitadoSobeContador(inst)) {
        // Counter at 121 and 500 typed: the row is locked and later raised to 500. An unchanged
        // number is not below the counter, so nothing is locked. If the lock is refused the order
        // is saved all the same and the counter stays.
        abreLinha(vendas, {QStringLiteral("Filial")}, {c.FilialAtual});
        sobeVendas = !vendas.IsEmpty() && vendas[QStringLiteral("UltPedido")].AsInteger() < numero
                     && TravaRegistro(vendas, EsperaNumeracaoMs);
    }
    const QDateTime agora = QDateTime::currentDateTime();
    bool gravado = false;
    try {
        // Nothing below counts until confirma: an exception from a Post leaves header, index row
        // and counter as they were.
        Transacao tr(b);
        if (!h.Active())
            h.Open();
        h.Append();
        const auto f = [&h](const char* n) -> Field& { return h[QString::fromLatin1(n)]; };
        // 8.1
        f("Filial").SetAsInteger(c.FilialAtual);
        f("SISTEMA").SetAsString(sistema);
        f("Num_PdCp").SetAsInteger(numero);
        f("Cod_Clifor").SetAsInteger(cliente);
        f("SITUACAO").SetAsString(QStringLiteral("0"));
        f("COMIS1").SetAsFloat(fc("COMISSAO").AsFloat());
        f("Desp_Financ").SetAsFloat(0);
        f("Tr_Codigo").SetAsInteger(fc("Cod_Transp").AsInteger());
        // A first value. The client's seller replaces it below except on 121, then 10 and 126 put
        // seller 1, and a seller chosen in the dialog is set last and wins.
        f("Cod_Vend1").SetAsInteger(vendedorEscolhido);
        // 8.2
        if (venda && instalacoes::totaisConsumidorSemIpi(inst)) {
            f("Est_Hist").SetAsInteger(ff("FATHISTEST").AsInteger());
            f("Tipo").SetAsString(QStringLiteral("CIF"));
            if (cliente == 30000) {
                f("Tipo").SetAsString(QStringLiteral("CON"));
                f("Est_Hist").SetAsInteger(4);
            } else if (cliente == 40000) {
                f("Est_Hist").SetAsInteger(5);
                f("Tipo").SetAsString(QStringLiteral("OUT"));
            }
        }
        // 8.3
        f("DT_EMISSAO").SetAsDate(hoje());
        f("DT_LANCAM").SetAsDate(hoje());
        f("DT_INIENT").SetAsDate(hoje());
        f("HoraEmissao").SetAsString(agora.toString(QStringLiteral("hh:mm")));
        // The final delivery date is left unset on 86, on 239 and for purchases on 8.
        if (!(inst == 86 || inst == 239) && !(inst == 8 && !venda))
            f("DT_FIMENT").SetAsDate(hoje());
        // 8.4
        f("Tr_Codigo").SetAsInteger(fc("Cod_Transp").AsInteger());
        f("Vct_Codigo").SetAsInteger(fc("Vct_Codigo").AsInteger());
        if (inst != 121)
            f("Cod_Vend1").SetAsInteger(fc("Cod_Vend1").AsInteger());
        f("Cod_Vend2").SetAsInteger(fc("Cod_Vend2").AsInteger());
        if (inst == 10 || inst == 126)
            f("Cod_Vend1").SetAsInteger(1);
        // 8.5
        if (vendedorEscolhido != 0) {
            f("Cod_Vend1").SetAsInteger(vendedorEscolhido);
            // The commission follows the chosen seller and replaces the one from the client row.
            f("COMIS1").SetAsFloat(comissaoEscolhido);
        }
        // 8.6
        f("Vendedor").SetAsString(fc("NOM_CONTAT").AsString());
        if (!venda && instalacoes::totaisConsumidorSemIpi(inst))
            f("COMPRADOR").SetAsString(QStringLiteral("DULISMAR"));
        // 8.7
        const bool foraDoEstado = fc("ESTADO").AsString().trimmed() != ff("FIL_ESTADO").AsString().trimmed();
        // a branch without its operation code leaves the nature to be chosen
        const QString operacao = ff("FATNATOPER").AsString().trimmed();
        // The first digit tells inside from outside the branch's state: code 102 gives 5102 at
        // home and 6102 elsewhere. No code gives 0.
        int natureza = operacao.isEmpty() ? 0
                                          : (QString(foraDoEstado ? QStringLiteral("6") : QStringLiteral("5")) + operacao).toInt();
        if (venda && inst == 82)
            f("COMPLNATOP").SetAsString(QStringLiteral("D"));
        // Done after the state digit is in place, so both forms are covered: 5102 becomes 5403 and
        // 6102 becomes 6403, other codes stay.
        if (cliente == 30000 || cliente == 30001 || cliente == 40000) {
            if (natureza == 5102)
                natureza = 5403;
            else if (natureza == 6102)
                natureza = 6403;
        }
        f("Nat_Oper").SetAsInteger(natureza);
        // 8.8
        f("Est_Hist").SetAsInteger(histObrigatorio ? 0 : ff("FATHISTEST").AsInteger());
        // 8.9
        if (naturezaSaida)
            naturezaSaida();
        Table prazo(QStringLiteral("Vencto"), &b);
        abreLinha(prazo, {QStringLiteral("Filial"), QStringLiteral("Vct_Codigo")}, {c.FilialAtual, fc("Vct_Codigo").AsInteger()});
        // Copies ten terms. The tenth header field is PRZ_VEN10, without the C of the other nine.
        // The text behind qPrintable lives just to the end of this statement, so its pointer must
        // not be stored.
        if (!prazo.IsEmpty())
            for (int i = 1; i <= 10; ++i)
                f(i == 10 ? "PRZ_VEN10" : qPrintable(QStringLiteral("PRZ_VENC%1").arg(i)))
                    .SetAsInteger(prazo[QStringLiteral("VCT_VENC%1").arg(i)].AsInteger());
        // Comes after the other settings of Tipo and replaces them.
        if (inst == 176)
            f("Tipo").SetAsString(QStringLiteral("VAL"));
        // 9
        h.Post();
        // A duplicate key fails in the Post above, before the index row and the counter are
        // touched.
        marco("cabecalho");
        // 9.1
        if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM pdcpscv2 WHERE Filial = ? AND Sistema = ? AND Cod_Clifor = ? "
                                      "AND Num_Pdcp = ?"),
                       {c.FilialAtual, sistema, cliente, numero})
                 .toInt())
            b.executa(QStringLiteral("INSERT INTO pdcpscv2 (Filial, Sistema, Cod_Clifor, Num_Pdcp) VALUES (?, ?, ?, ?)"),
                      {c.FilialAtual, sistema, cliente, numero});
        // 9.2, 9.3
        if (!venda) {
            // A typed number below the counter must not lower it: counter 300 and number 250 keep
            // 300, number 310 makes 310.
            compras[QStringLiteral("UltOrdComp")].SetAsInteger(
                std::max<qint64>(compras[QStringLiteral("UltOrdComp")].AsInteger(), numero));
            compras.Post();
        } else if (sobeVendas) {
            vendas[QStringLiteral("UltPedido")].SetAsInteger(numero);
            vendas.Post();
        }
        marco("contador");
        tr.confirma();
        // Set after confirma, so a commit that fails is treated as not saved.
        gravado = true;
    } catch (const ErroChaveDuplicada&) {
        dialogos().informa(QStringLiteral("Pedido ja existe"));
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
    }
    if (!gravado) {
        // The failed insert and the counter edit are dropped here; the purchase counter is left to
        // saida.
        if (emEdicao(h))
            h.Cancel();
        if (emEdicao(vendas))
            vendas.Cancel();
        l_.OperacaoLiberada = false;
        numeroFica = true; // the number stays taken, as after any failed post
        return false;
    }
    // The order exists from here on. Even if the lookup or lock below fails and the method returns
    // false, its number must not go back to the counter.
    numeroFica = true;
    // 9.4
    if (consumidor && dadosConsumidor)
        dadosConsumidor();
    // 9.5
    if (!h.Locate(kChave, {c.FilialAtual, sistema, numero, cliente}) || !TravaRegistro(h))
        return false;
    l_.AcaoPedido = QStringLiteral("I");
    return true;
}

// ---- "Alterar", "Consultar" ---------------------------------------------------------------------------

bool BarraPedidos::BotaoConsultarClick()
{
    l_.AcaoPedido = QStringLiteral("C");
    return abre(QStringLiteral("C"));
}

bool BarraPedidos::BotaoAlterarClick()
{
    // A C left by a consultation is kept, so the order then opens again for consultation, without
    // the alteration's passwords or the header lock.
    if (l_.AcaoPedido != QLatin1String("C"))
        l_.AcaoPedido = QStringLiteral("A");
    return abre(l_.AcaoPedido);
}

// Shared by both commands. It takes the key from the list row, finds the header, runs the gates,
// the credit checks and the totals, and locks the header after them, so a refusal on the way
// leaves it free for others.
bool BarraPedidos::abre(const QString& acao)
{
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    Query& lista = dm_.QPdcps;
    Table& h = dm_.TPdcps;
    Banco& b = h.banco();
    // Read once at the start: acao may refer to AcaoPedido itself, which falha clears.
    const bool consulta = acao == QLatin1String("C");
    // Common refusal: drops an edit on the header and clears the action, so a later Alterar starts
    // as an alteration.
    const auto falha = [&] {
        if (emEdicao(h))
            h.Cancel();
        l_.AcaoPedido.clear();
        return false;
    };
    // 1
    l_.PedidoGravado = true;
    l_.PedidoLiberado = true;
    l_.memoria = MovPedidosLogica::MemoriaItem();
    l_.ItensEntradosNaAlteracao = false;
    l_.LimiteCreditoExcedido = false;
    l_.VendedorItens = 0;
    if (instalacoes::totaisConsumidorSemIpi(inst))
        tela_.habilitaVendedores(false);
    // 2
    if (!lista.Active() || lista.IsEmpty())
        return falha();
    const int filial = int(lista[QStringLiteral("Filial")].AsInteger());
    const QString sistema = lista[QStringLiteral("Sistema")].AsString();
    const int numero = int(lista[QStringLiteral("Num_Pdcp")].AsInteger());
    const int cliente = int(lista[QStringLiteral("Cod_Clifor")].AsInteger());
    if (!h.Active())
        h.Open();
    if (!h.Locate(kChave, {filial, sistema, numero, cliente})) {
        dialogos().mostra(QStringLiteral("Pedido não existe"));
        lista.Close();
        lista.Open();
        return falha();
    }
    const bool venda = sistema != QLatin1String("1");
    // 4
    if (!consulta && h[QStringLiteral("SITUACAO")].AsString() == QLatin1String("3")) {
        dialogos().mostra(QStringLiteral("Pedido atendido não pode ser alterado, informe senha"));
        if (!autoriza(212))
            return falha();
    }
    // 5
    l_.VendedorItens = int(h[QStringLiteral("Cod_Vend1")].AsInteger());
    const QVariantList chave{filial, sistema, numero, cliente};
    const QString doPedido = QStringLiteral(" WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?");
    // 6
    if (inst == 10 || inst == 126) {
        // Open quantity over the items: 10 ordered, 6 delivered and 4 cancelled make 0 and the
        // order does not open, not even for consultation. COALESCE covers null quantities and an
        // order without items, which also counts as 0.
        const double aberto =
            b.escalar(QStringLiteral("SELECT COALESCE(SUM(QUANTIDADE - (COALESCE(QT_ENTREGE, 0) + COALESCE(QT_CANCELA, 0))), 0) "
                                     "FROM Pdcpi")
                          + doPedido,
                      chave)
                .toDouble();
        if (aberto == 0) {
            dialogos().mostra(QStringLiteral("Pedido com faturamento total"));
            return falha();
        }
    }
    // 9: the gates, in alteration only
    if (!consulta) {
        const QString tipo = h[QStringLiteral("Tipo")].AsString().trimmed();
        // Password 71 guards sales orders and 74 purchases; installation 10 skips this first
        // question.
        if (venda && inst != 10 && !autoriza(71))
            return falha();
        if (venda && instalacoes::totaisConsumidorSemIpi(inst) && tipo == QLatin1String("VAL")) {
            if (!autoriza(71))
                return falha();
            if ((inst == 121 || inst == 126) && !autoriza(71))
                return falha();
        }
        if (!venda && !autoriza(74))
            return falha();
    }
    // 7 (after the gates, so a refused password changes nothing)
    if (!consulta && (inst == 73 || inst == 83 || inst == 221 || inst == 304))
        b.executa(QStringLiteral("UPDATE Pdcpi SET PRECO_UNIT = Preco_Orig") + doPedido + QStringLiteral(" AND Preco_Orig > 0"),
                  chave);
    // 10
    Table cli(QStringLiteral("Clifor"), &b);
    abreLinha(cli, {QStringLiteral("Filial"), QStringLiteral("Cod_Clifor")}, {c.FilialAtual, cliente});
    if (cli.IsEmpty()) {
        dialogos().mostra(QStringLiteral("Cliente nao cadastrado"));
        return falha();
    }
    const int natureza = int(h[QStringLiteral("Nat_Oper")].AsInteger());
    const QString complemento = h[QStringLiteral("COMPLNATOP")].AsString().trimmed();
    b.garanteTabela(QStringLiteral("Natuoper"));
    // An unknown nature of operation just warns, and the order still opens. COALESCE lets a null
    // complement match the empty text.
    if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM Natuoper WHERE Cod_NatOpe = ? AND COALESCE(COMPLNATOP, '') = ?"),
                   {natureza, complemento})
             .toInt())
        dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: %1-%2").arg(natureza).arg(complemento));
    // 11
    l_.CreditoDisponivel = kSemLimite;
    // Must come before the totals step, which uses the SaldoAbertoCliente this leaves.
    if (venda && c.ControlaLimiteCredito && !checaCredito(cli, false))
        return falha();
    // 12
    l_.CalculaTotaisPedidoAtual();
    if (venda && c.ControlaLimiteCredito) {
        const Moeda limite = Moeda::deDouble(cli[QStringLiteral("LIMITCRED")].AsFloat());
        // Limit 5000.00 with 3000.00 open and an order of 1500.00 leaves 500.00. An order of
        // 2000.00 leaves exactly 0, which already counts as exceeded.
        l_.CreditoDisponivel = limite - (l_.SaldoAbertoCliente + l_.ValorTotalPedido);
        tela_.mostraCredito(l_.CreditoDisponivel);
        l_.LimiteCreditoExcedido = l_.CreditoDisponivel <= Moeda();
        if (l_.LimiteCreditoExcedido && instalacoes::creditoVencidoComSenha(inst) && autoriza(139))
            l_.LimiteCreditoExcedido = false;
    }
    // 13
    if (!consulta && !TravaRegistro(h))
        return falha();
    // 14
    qrNotai.Close();
    // Invoice items that name this order in Ord_Compra. The join to the header is there for its
    // Sistema, which must be F. Filled in consultation as well.
    qrNotai.SetSQL(QStringLiteral(
        "SELECT I.* FROM Notai I JOIN Notas N ON N.Filial = I.Filial AND N.Num_Nota = I.Num_Nota "
        "AND N.Tipo_Nota = I.Tipo_Nota AND N.Cod_Clifor = I.Cod_Clifor AND N.Dt_Entrada = I.Dt_Entrada "
        "WHERE N.Sistema = 'F' AND I.Ord_Compra = :Pedido AND I.Filial = :Filial ORDER BY I.Ord_Compra, I.It_OrdComp"));
    qrNotai.ParamByName(QStringLiteral("Pedido"), numero);
    qrNotai.ParamByName(QStringLiteral("Filial"), c.FilialAtual);
    qrNotai.Open();
    l_.AcaoPedido = acao;
    return true;
}

// ---- "Excluir" ---------------------------------------------------------------------------------------

Moeda BarraPedidos::ValorItensPedido(Banco& b, int filial, const QString& sistema, int numero, int cliente)
{
    Moeda total;
    const Moeda cem = Moeda::deInteiro(100);
    QSqlQuery q = b.executa(QStringLiteral("SELECT QUANTIDADE, PRECO_UNIT, VLR_DESCIT, DES_PR_VLR FROM Pdcpi WHERE Filial = ? "
                                           "AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?"),
                            {filial, sistema, numero, cliente});
    while (q.next()) {
        // 10 pieces at 5.00 make 50.00. A discount of 10 marked P is a percentage and leaves
        // 45.00; otherwise it is an amount off the whole line, not off each piece, and leaves
        // 40.00.
        const Moeda bruto = Moeda::deDouble(q.value(0).toDouble()) * Moeda::deDouble(q.value(1).toDouble());
        const Moeda desconto = Moeda::deDouble(q.value(2).toDouble());
        total += bruto - (q.value(3).toString().trimmed() == QLatin1String("P") ? bruto * desconto / cem : desconto);
    }
    return total;
}

bool BarraPedidos::BotaoExcluirClick()
{
    // Order of work: show the value, ask password and confirmation, take the locks, then delete in
    // one transaction. Neither question is asked once a lock is held, so a user who hesitates over
    // them does not block the others.
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    Query& lista = dm_.QPdcps;
    Table& h = dm_.TPdcps;
    Banco& b = h.banco();
    if (!lista.Active() || lista.IsEmpty())
        return false;
    const int filial = int(lista[QStringLiteral("Filial")].AsInteger());
    const QString sistema = lista[QStringLiteral("Sistema")].AsString();
    const int numero = int(lista[QStringLiteral("Num_Pdcp")].AsInteger());
    const int cliente = int(lista[QStringLiteral("Cod_Clifor")].AsInteger());
    const bool venda = sistema != QLatin1String("1");
    const QVariantList chave{filial, sistema, numero, cliente};
    // 1
    ValorPedidoLista = ValorItensPedido(b, filial, sistema, numero, cliente);
    // The amount comes before password and question, so the user sees what is about to go.
    if (mostraValorPedido)
        mostraValorPedido(ValorPedidoLista);
    // 2
    if (!autoriza(72))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma exclusao do pedido ?")) != Botao::Sim)
        return false;
    // 3
    Table cab(QStringLiteral("Pdcps"), &b);
    abreLinha(cab, {QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_PdCp"), QStringLiteral("Cod_Clifor")},
              chave);
    if (cab.IsEmpty()) {
        dialogos().mostra(QStringLiteral("Pedido não existe"));
        lista.Close();
        lista.Open();
        return false;
    }
    const QString doPedido = QStringLiteral(" WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ?");
    // 5
    if (inst == 116
        && b.escalar(QStringLiteral("SELECT COUNT(*) FROM PREVPROD WHERE Filial = ? AND Sistema = ? AND Num_PdCp = ? AND "
                                    "Cod_CliFor = ?"),
                     chave)
               .toInt()) {
        // On 116 the PREVPROD rows forbid the deletion; elsewhere they are deleted with the order
        // further down.
        dialogos().mostra(QStringLiteral("Existem itens programados, impossível excluir!"));
        return false;
    }
    // the counter the number goes back to: 102's seller or the branch
    int vendedorNumero = 0;
    if (venda && inst == 102) {
        const qint64 v = b.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                   {filial, cliente})
                             .toLongLong();
        // The same border as in OkClick, where sellers above 800000 number their own orders.
        if (v >= 800001)
            vendedorNumero = int(v);
    }
    Table contador(vendedorNumero ? QStringLiteral("Vendedor") : QStringLiteral("PEDIDCFG"), &b);
    const QString campoNumero = vendedorNumero ? QStringLiteral("UltiPedido") : QStringLiteral("UltPedido");
    // locks first: the header, then the counter while it holds the number
    if (!TravaRegistro(cab))
        return false;
    if (venda) {
        if (vendedorNumero)
            abreLinha(contador, {QStringLiteral("Filial"), QStringLiteral("Cod_Vende")}, {filial, vendedorNumero});
        else
            abreLinha(contador, {QStringLiteral("Filial")}, {filial});
        // The counter is locked only while it holds this very number. If 121 is deleted and the
        // counter is at 125, it is left alone and the number is not reused; a lock that cannot be
        // had stops the deletion before anything is removed.
        if (!contador.IsEmpty() && contador[campoNumero].AsInteger() == numero && !TravaRegistro(contador, EsperaNumeracaoMs)) {
            cab.Cancel();
            return false;
        }
    }
    // Read while the header still exists; the message about it comes after the deletion.
    const int remessa = int(cab[QStringLiteral("Num_Progr")].AsInteger());
    // The three texts go in with one arg call, so a percent sign inside a seller's name is not
    // taken for a placeholder.
    const QString textoLog = QStringLiteral("Exclusão de Pedido |Numero: %1|Rep: %2|Balc: %3|Prazo: %4")
                                 .arg(numero)
                                 .arg(tela_.textoVendedor(), tela_.textoBalconista(), tela_.textoPrazo());
    const DefTabela* orcamentos = Catalogo::global().procura(QStringLiteral("OrcaOfic"));
    // The column is looked up in the catalogue, since an update of OrcaOfic without it would fail.
    const bool orcamentosComPedido = orcamentos && orcamentos->campo(QStringLiteral("NUM_PDCP"));
    if (orcamentosComPedido)
        b.garanteTabela(QStringLiteral("OrcaOfic"));
    bool semChaveDois = false;
    bool feito = false;
    try {
        Transacao tr(b);
        // 4
        GravaLogSistema(c.FilialAtual, kJanelaPedido, QStringLiteral("X"), c.UsuarioAtual, QStringLiteral("Pdcps"), textoLog);
        marco("auditoria");
        // 6
        if (inst != 116) {
            // BxPrvPrd first: its rows are found through PREVPROD and could not be matched once
            // those are gone.
            b.executa(QStringLiteral("DELETE FROM BxPrvPrd WHERE EXISTS (SELECT 1 FROM PREVPROD P WHERE P.Filial = ? AND "
                                     "P.Sistema = ? AND P.Num_PdCp = ? AND P.Cod_CliFor = ? AND P.Filial = BxPrvPrd.Filial "
                                     "AND P.Sistema = BxPrvPrd.Sistema AND P.Num_PdCp = BxPrvPrd.Num_PdCp AND "
                                     "P.Cod_CliFor = BxPrvPrd.Cod_CliFor AND P.Sequencia = BxPrvPrd.Sequencia AND "
                                     "P.Seq_Prev = BxPrvPrd.Seq_Prev)"),
                      chave);
            b.executa(QStringLiteral("DELETE FROM PREVPROD WHERE Filial = ? AND Sistema = ? AND Num_PdCp = ? AND Cod_CliFor = ?"),
                      chave);
        }
        if (venda && l_.excluiOrdemServico && DMFilial().TFilial[QStringLiteral("UsaOs")].AsString() == QLatin1String("S")) {
            // The numbers are collected before the items that hold them are deleted, and the query
            // is read to its end before excluiOrdemServico runs.
            QList<int> ordens;
            QSqlQuery q = b.executa(QStringLiteral("SELECT NumOrdServ FROM Pdcpi") + doPedido + QStringLiteral(" AND NumOrdServ > 0"),
                                    chave);
            while (q.next())
                ordens << q.value(0).toInt();
            for (int o : ordens)
                l_.excluiOrdemServico(o);
        }
        b.executa(QStringLiteral("DELETE FROM Lotepcp WHERE Filial = ? AND Num_PdCp = ? AND Cod_Clifor = ?"),
                  {filial, numero, cliente});
        // Lines that belong to the items, then the items; the header goes last.
        b.executa(QStringLiteral("DELETE FROM ObsPdcpi") + doPedido, chave);
        b.executa(QStringLiteral("DELETE FROM Pdcpi") + doPedido, chave);
        marco("itens");
        // 7
        QSqlQuery x = b.executa(
            QStringLiteral("DELETE FROM pdcpscv2 WHERE Filial = ? AND Sistema = ? AND Num_Pdcp = ? AND Cod_Clifor = ?"), chave);
        // Only noted here, since a message box inside the transaction would keep it open until
        // answered.
        semChaveDois = x.numRowsAffected() == 0;
        // 8
        if (emEdicao(contador)) {
            // Being in edit is the sign that the lock above was taken: counter 121 goes back to
            // 120, and the next order gets 121 again.
            contador[campoNumero].SetAsInteger(numero - 1);
            contador.Post();
        }
        if (venda && orcamentosComPedido)
            b.executa(QStringLiteral("UPDATE OrcaOfic SET NUM_PDCP = 0 WHERE Filial = ? AND Cod_Clifor = ? AND NUM_PDCP = ?"),
                      {filial, cliente, numero});
        // 10 (the observation lines go with the header: a number given back
        // must not bring them into the next order)
        b.executa(QStringLiteral("DELETE FROM PdCpO") + doPedido, chave);
        // Ends the edit that held the lock, as the row is removed by statement and not through the
        // dataset.
        cab.Cancel();
        b.executa(QStringLiteral("DELETE FROM Pdcps WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND Cod_Clifor = ?"),
                  chave);
        marco("cabecalho");
        tr.confirma();
        feito = true;
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
    }
    if (emEdicao(cab))
        cab.Cancel();
    if (emEdicao(contador))
        contador.Cancel();
    if (!feito)
        return false;
    if (semChaveDois)
        dialogos().mostra(QStringLiteral("Registro inexistente no arquivo da chave dois"));
    // 9
    if (remessa > 0)
        dialogos().mostra(
            QStringLiteral("Pedido pertence à remessa %1. Após exclusão, gerar novos talões.").arg(remessa));
    // An empty value goes to the hook, so the screen no longer shows the amount of a deleted
    // order.
    ValorPedidoLista.reset();
    if (mostraValorPedido)
        mostraValorPedido(ValorPedidoLista);
    // The rows were removed by SQL behind this dataset, so it is read again.
    if (h.Active())
        h.Refresh();
    tela_.mostraLista(0);
    return true;
}

// ---- "Listar" -----------------------------------------------------------------------------------------

bool BarraPedidos::BotaoListarClick()
{
    Query& lista = dm_.QPdcps;
    // Exactly 500 rows print without a question; from 501 on it is asked. A closed list is not
    // counted.
    if (lista.Active() && lista.RecordCount() > 500
        && dialogos().confirma(QStringLiteral("A listagem de pedidos desta consulta tem mais de 500 registros, deseja mesmo "
                                              "listar?\n\nEstabeleça filtros para reduzir a consulta clicando no botão + "
                                              "Mais Opções..."))
               != Botao::Sim)
        return false;
    if (imprimeLista)
        imprimeLista();
    return true;
}

} // namespace krav
