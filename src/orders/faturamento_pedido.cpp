// The invoicing of an order's open balance.

#include "orders/faturamento_pedido.h"
#include "orders/edicao_cursor.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/motor_direto.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/inclusao/dias_atraso.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/tela/movfatura_logica.h"
#include "orders/inclusao_pedido.h"
#include "orders/movpedidos_logica.h"
#include "invoicing/itens/preco_comissao.h"
#include "products/saldo_estoque.h"
#include "services/parametros.h"
#include "services/registro.h"
#include "services/saldo_limite_credito.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QHash>
#include <cctype>
#include <algorithm>
#include <array>
#include <map>
#include <memory>

namespace krav {

namespace {

using pedidos::emEdicao;

/// The columns of the items' read by upper-case name, found once.
class Colunas {
public:
    // Keys are stored in upper case. A repeated column name would keep its last position, which is
    // why the items' query gives the product and stamp columns aliases of their own (P_, CI_,
    // CB_).
    explicit Colunas(const QSqlRecord& r) : quantas(r.count())
    {
        for (int k = 0; k < r.count(); ++k)
            indice_.insert(r.fieldName(k).toUpper().toLatin1(), k);
    }
    /// The column of `nome` (any case), -1 when there is none.
    int operator()(const char* nome) const
    {
        // The name is raised in a stack buffer and looked up through fromRawData, which copies
        // nothing: the key lives only for this lookup. Names longer than 64 characters would be
        // cut.
        char maiusculo[64];
        int n = 0;
        for (; nome[n] && n < int(sizeof maiusculo); ++n)
            maiusculo[n] = char(std::toupper(static_cast<unsigned char>(nome[n])));
        return indice_.value(QByteArray::fromRawData(maiusculo, n), -1);
    }

    const int quantas;

private:
    QHash<QByteArray, int> indice_;
};

/// One order item with its product, as read before anything is written.
struct ItemFaturado {
    // Points to the one column map that BotaoFaturarClick owns and all items share; v() may be
    // called only while that map lives.
    const Colunas* colunas = nullptr;
    QVariantList campos; ///< the order item's fields, in the read's columns
    bool produtoExiste = false;
    double conversao = 1, peso = 0;
    QString nivel1, unidPad, unidDipi, substTrib;
    // The quantity still to invoice, in the order's unit: ordered (or produced, on 95) less
    // delivered less cancelled. Items at 0 or below are passed over when the invoice is written.
    double aberto = 0;
    /// Lines the order item's own stamp takes (its non-empty descriptions).
    int linhasCarimboItem = 0;
    /// The stamp the product's base-rate row names in the client's region
    /// (0: none or not registered) and whether it has a third line.
    int carimboBase = 0;
    bool carimboBaseTerceira = false;
    int sequencia = 0;
    // An unknown name gives position -1, for which value() answers an empty QVariant: a misspelt
    // column reads as null, 0 or "" and raises no error.
    QVariant v(const char* nome) const { return campos.value((*colunas)(nome)); }
};

/// The cursor's calculated fields left alone while a row is filled field
/// by field (each change would work them out again); they are worked out
/// at the next change after it ends.
class SemCalculados {
public:
    // The handler is moved out and the event then set to nullptr, because a moved-from object is
    // not guaranteed to be empty. The destructor puts it back, also when an exception leaves the
    // block.
    explicit SemCalculados(DataSet& d) : d_(d), calcula_(std::move(d.OnCalcFields)) { d_.OnCalcFields = nullptr; }
    ~SemCalculados() { d_.OnCalcFields = std::move(calcula_); }
    SemCalculados(const SemCalculados&) = delete;
    SemCalculados& operator=(const SemCalculados&) = delete;

private:
    DataSet& d_;
    DataSet::Evento calcula_;
};

/// The item cursor's detail cursors (the item's extension, nature, vehicle,
/// medicine and import rows, vouchers) follow it at every append and post:
/// a read each. They are closed while the invoice items are written (the
/// tax engine opens the extension it needs) and the ones that were open are
/// opened again at the end.
class DetalhesDoItem {
public:
    explicit DetalhesDoItem(TDMMovPed& dm)
        : todos_{&dm.TNotai_3, &dm.tbNFE_Notai_Veic, &dm.Tbnfe_notai_medicamentos, &dm.TNfe_notai_imp, &dm.TNatuoperNotai,
                 &dm.TVales_I}
    {
        // The open cursors are noted before fecha() closes them, so the destructor reopens only
        // what was open at the start.
        for (Table* t : todos_)
            if (t->Active())
                abertos_.push_back(t);
        fecha();
    }
    ~DetalhesDoItem()
    {
        // A destructor that lets an exception out ends the program, and this one also runs while a
        // failed write is being unwound.
        try {
            for (Table* t : abertos_)
                if (!t->Active())
                    t->Open();
        } catch (const std::exception&) {
            // opened again by their next user
        }
    }
    DetalhesDoItem(const DetalhesDoItem&) = delete;
    DetalhesDoItem& operator=(const DetalhesDoItem&) = delete;
    /// Before each item: what a service opened for the last one.
    void fecha()
    {
        // A cursor in the middle of an edit or insert is left open, since closing it here would
        // interfere with that row.
        for (Table* t : todos_)
            if (t->Active() && t->State() == dsBrowse)
                t->Close();
    }

private:
    std::vector<Table*> todos_;
    std::vector<Table*> abertos_;
};

/// Sets a field of the cursor by name.
void poe(Table& t, const QString& nome, const QVariant& valor) { t[nome].SetValue(valor); }

/// Installation 172 invoices by weight: the product's weight `peso` per
/// piece, the size `tamanho` read as a number, by the order item's unit.
double pesoFaturado(const QString& unidade, double peso, double tamanho, double quantidade)
{
    // The size is divided by 100 and scaled by the unit's factor. With weight 0.5, size 200 and
    // quantity 3, PRS gives 0.5 * 4 * 3 = 6, PCS 0.5 * 2 * 3 = 3 and GZS 0.5 * 288 * 3 = 432. KG
    // is already a weight and stays 3; other units ignore the size and give 1.5.
    if (unidade == QLatin1String("PRS"))
        return peso * (tamanho / 100 * 2) * quantidade;
    if (unidade == QLatin1String("GZS"))
        return peso * (tamanho / 100 * 144) * quantidade;
    if (unidade == QLatin1String("PCS"))
        return peso * (tamanho / 100) * quantidade;
    if (unidade == QLatin1String("KG"))
        return quantidade;
    return peso * quantidade;
}

int naturezaConvertida(int natureza)
{
    static const std::map<int, int> tres = {{594, 5902}, {694, 6902}, {511, 5101}, {512, 5102},
                                            {611, 6101}, {612, 6102}, {711, 7101}, {712, 7102}};
    // Codes outside the table come back unchanged. The pairs follow no single formula: 512 becomes
    // 5102, but 594 becomes 5902.
    const auto it = tres.find(natureza);
    return it == tres.end() ? natureza : it->second;
}

} // namespace

bool escolheLeiauteAoFaturar(int i)
{
    static const QList<int> l = {10, 45, 74, 82, 86, 99, 121, 129, 131, 180, 185, 188, 192, 198, 200, 205, 207};
    return l.contains(i);
}

FaturamentoPedido::FaturamentoPedido(MovPedidosLogica& logica, TelaMovPedidos& tela, TDMMovPed& dm)
    : l_(logica), tela_(tela), dm_(dm)
{
    // The outside services are held as replaceable functions with these defaults, so
    // BotaoFaturarClick calls them without knowing who answers. The lambdas that capture this must
    // not outlive the object.
    saldoLimiteCredito = [](int cliente) { return SaldoLimiteCredito(cliente, 0); };
    diasAtraso = [](int cliente, const QString& modo) { return DiasAtrasoCliente(cliente, modo); };
    saldoEstoque = [this](int produto, const QString& tamanho, int deposito) {
        return SaldoEstoque(dm_.TSaldoProd, hoje().toString(QStringLiteral("yyyyMM")), produto, tamanho, deposito);
    };
    calculaImpostosItem = CalculaImpostosItem;
    custoItemNota = CustoItemNota;
    precoClienteProduto = PrecoClienteProduto;
    // The invoice screen's logic, made when missing, with no window.
    gravaNota = [this] {
        static TelaMovFaturaSemJanela semJanela;
        static std::unique_ptr<MovFaturaLogica> fatura;
        if (!fatura)
            fatura = std::make_unique<MovFaturaLogica>(semJanela, dm_);
        MovFaturaLogica& f = *fatura;
        // The logic object is kept from one invoice to the next, so these values are set again on
        // each call before the save is triggered.
        f.autorizaSenha = l_.autorizaSenha;
        f.ModoEdicaoNota = QStringLiteral("I");
        f.RegravaDuplicatas = true;
        f.MaxItensNota = MaxItensNota;
        f.EnderecoEntregaPedido = EnderecoEntregaPedido;
        f.CabecalhoBotaoGravarClick();
        // The click gives no result of its own; the header back in browse is taken as saved, and
        // one still being edited as refused.
        return dm_.TNotas.State() == dsBrowse;
    };
    registraTabelasFatura();
    Banco& b = dm.TPdcps.banco();
    for (const char* t : {"Notas", "Notai", "Obserfat", "ObsNotai", "HISTEST", "Carimbo", "Estado", "Natuoper", "Precocli",
                          "Conceito", "Aliqbase"})
        b.garanteTabela(QString::fromLatin1(t));
}

// Without a password function the answer is no, so a check that needs a password blocks instead of
// passing.
bool FaturamentoPedido::autoriza(int senha) { return l_.autorizaSenha && l_.autorizaSenha(senha); }

void FaturamentoPedido::marco(const char* nome) const
{
    if (l_.marco)
        l_.marco(nome);
}

bool FaturamentoPedido::BotaoFaturarClick()
{
    Contexto& c = contexto();
    const int inst = c.FatModNf;
    Query& lista = dm_.QPdcps;
    Banco& b = dm_.TPdcps.banco();
    Table& filial = DMFilial().TFilial;
    // Cleared first, so that after a refusal the caller does not read the number of an earlier
    // invoice.
    NumeroNota = 0;
    if (!lista.Active() || lista.IsEmpty())
        return false;
    const int numFilial = c.FilialAtual;
    const QString sistema = lista[QStringLiteral("Sistema")].AsString();
    const int pedido = int(lista[QStringLiteral("Num_Pdcp")].AsInteger());
    const int cliente = int(lista[QStringLiteral("Cod_Clifor")].AsInteger());
    // The order's key, in the order of the ? marks in the queries that use it: branch, system,
    // number, client.
    const QVariantList chave{numFilial, sistema, pedido, cliente};
    // The common way out once Incluir has been disabled: it closes the progress window and enables
    // the button again. Returns after that point must pass through it; the earlier ones return
    // directly. On success fimProgresso is also called before the notices, so it must bear a
    // second call.
    const auto fim = [&](bool r) {
        if (fimProgresso)
            fimProgresso();
        tela_.habilitaIncluir(true);
        return r;
    };

    // 1: the order
    Table cab(QStringLiteral("Pdcps"), &b);
    // The order is read again by its key through a cursor of its own, because the list row may be
    // older than the record.
    cab.DefineFiltro(QString(), {}, {QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_PdCp"),
                                    QStringLiteral("Cod_Clifor")},
                     chave);
    cab.Open();
    const auto fp = [&cab](const char* n) -> Field& { return cab[QString::fromLatin1(n)]; };
    // The IsEmpty test is needed here because an order that does not exist is only reported
    // further down.
    if (!cab.IsEmpty() && (inst == 86 || inst == 239) && fp("SITUACAO").AsString() == QLatin1String("5")) {
        dialogos().mostra(QStringLiteral("Pedido não liberado"));
        return false;
    }
    if (inst == 176 && cliente != 30000) {
        dialogos().mostra(QStringLiteral("Pedido não é de consumidor"));
        return false;
    }
    if (cab.IsEmpty()) {
        dialogos().mostra(QStringLiteral("Pedido não existe"));
        // Closing and opening reads the list again, so the order that is gone leaves it.
        lista.Close();
        lista.Open();
        return false;
    }
    const int enderecoEntrega = int(fp("EndEntrega").AsInteger());
    if (inst == 181 && fp("SITUACAO").AsString() == QLatin1String("5")) {
        dialogos().mostra(QStringLiteral("Pedido não liberado"));
        return false;
    }
    // 9999 stands for practically no limit on 53 and 203. A branch setting of 0 also means no
    // limit, since the tests below require maxItens > 0.
    const int maxItens =
        (inst == 53 || inst == 203) ? 9999 : int(filial[QStringLiteral("FatQtItNf")].AsInteger());
    Table cli(QStringLiteral("Clifor"), &b);
    cli.DefineFiltro(QString(), {}, {QStringLiteral("Filial"), QStringLiteral("Cod_Clifor")}, {numFilial, cliente});
    cli.Open();
    if (cli.IsEmpty()) {
        dialogos().mostra(QStringLiteral("Cliente nao cadastrado"));
        return false;
    }
    const auto fc = [&cli](const char* n) -> Field& { return cli[QString::fromLatin1(n)]; };
    if ((inst == 8 || inst == 95) && !fc("Ativo").AsBoolean()) {
        dialogos().mostra(QStringLiteral("Cliente inativo !"));
        return false;
    }
    const QString estado = fc("ESTADO").AsString().trimmed();
    // The tax number is required unless the installation is one of the four listed, the client is
    // 30000, or the state is blank or "EX".
    if (!(inst == 86 || inst == 172 || inst == 175 || inst == 176) && cliente != 30000
        && fc("CGC").AsString().trimmed().isEmpty() && !estado.isEmpty() && estado != QLatin1String("EX")) {
        dialogos().mostra(QStringLiteral("Cliente sem CNPJ/CPF"));
        return false;
    }

    // 2
    tela_.habilitaIncluir(false);
    c.ModoFaturamento = QStringLiteral("PED");
    {
        QSqlQuery q = b.executa(QStringLiteral("SELECT MSG_TELA FROM Conceito WHERE Cod_Conc = ?"), {fc("Cod_Conc").AsInteger()});
        // The credit concept's message is only shown, in capitals; it does not stop the invoicing.
        if (q.next() && !q.value(0).toString().trimmed().isEmpty())
            dialogos().mostra(q.value(0).toString().trimmed().toUpper());
    }

    // 3: credit, every check shown before the command ends
    Moeda saldoAberto;
    const Moeda limite = Moeda::deDouble(fc("LIMITCRED").AsFloat());
    if (c.ControlaLimiteCredito) {
        bool bloqueado = false;
        // Only where this is true may password 139 lift a credit refusal; elsewhere the refusal
        // stands without asking.
        const bool comSenha = instalacoes::creditoVencidoComSenha(inst);
        const QDate validade = fc("DT_VALCONC").AsDate();
        // A blank date means the limit does not expire, and the expiry day itself still counts as
        // valid.
        if (validade.isValid() && hoje() > validade) {
            dialogos().erro(QStringLiteral("DATA DO LIMITE DE CREDITO VENCIDO"));
            if (!comSenha || !autoriza(139))
                bloqueado = true;
        }
        const std::optional<Moeda> saldo = saldoLimiteCredito(cliente);
        if (!saldo) {
            bloqueado = true; // an unreadable balance fails the check
        } else {
            saldoAberto = *saldo;
            // Strictly less: an open balance equal to the limit passes. Amounts are compared as
            // Moeda, not as doubles.
            if (limite < saldoAberto) {
                dialogos().informa(QStringLiteral("SALDO EM ABERTO MAIOR QUE CREDITO"));
                bool passa = false;
                // These two installations use password 134 here, whatever creditoVencidoComSenha
                // says, and fill the log fields before asking for it.
                if (inst == 86 || inst == 239) {
                    c.TabelaLogSenha = QStringLiteral("CLIFOR");
                    c.RegistroLogSenha = QStringLiteral("Pedido: %1 / Cliente: %2").arg(pedido).arg(cliente);
                    c.OperacaoLogSenha.clear();
                    passa = autoriza(134);
                } else if (comSenha) {
                    passa = autoriza(139);
                }
                if (!passa)
                    bloqueado = true;
            }
        }
        const QString modo = filial[QStringLiteral("FATDIASATR")].AsString().trimmed().toUpper();
        // The overdue check runs only when the branch setting is D or M. A count that cannot be
        // obtained blocks, just as an unreadable balance does.
        if (modo == QLatin1String("D") || modo == QLatin1String("M")) {
            const std::optional<int> dias = diasAtraso(cliente, modo);
            if (!dias) {
                bloqueado = true;
            } else if (*dias > fc("MAXDIASATR").AsInteger()) {
                dialogos().informa(QStringLiteral("Cliente com excesso de dias em aberto: %1").arg(*dias));
                if (!comSenha || !autoriza(139))
                    bloqueado = true;
            }
        }
        // Acted on only here, so the user has already seen each credit problem and not just the
        // first.
        if (bloqueado)
            return fim(false);
    }

    // 4
    const int historico = int(fp("Est_Hist").AsInteger());
    if (inst == 86 || inst == 239)
        dialogos().mostra(QStringLiteral("HISTÓRICO: %1").arg(historico));
    if (dialogos().confirma(QStringLiteral("Confirma faturamento do pedido ?")) != Botao::Sim)
        return fim(false);
    for (int i = 0; i <= 4; ++i)
        if (progresso)
            progresso(1, i, 4);
    const int parametroHist =
        b.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"), {historico}).toInt();
    // A history parameter above 50 marks goods going out. Only then are the order's delivered
    // quantity, the product's last sale and the client's price updated after each item.
    const bool saida = parametroHist > 50;

    // the client's state: its ICMS rate, substitution and fiscal region
    double icmsEstado = 0;
    bool estadoSubstituicao = false;
    QString regiaoFiscal;
    {
        QSqlQuery q = b.executa(QStringLiteral("SELECT ICMS_SAI, Subst_Trib, REGIAOFISC FROM Estado WHERE ESTADO = ?"), {estado});
        // With no row for the state the rate stays 0, which brings a notice later, and
        // substitution stays off.
        if (q.next()) {
            icmsEstado = q.value(0).toDouble();
            estadoSubstituicao = q.value(1).toBool();
            regiaoFiscal = q.value(2).toString().trimmed();
        }
    }

    // 5: the items with their products and stamps, read once; stock and credit
    std::vector<ItemFaturado> itens;
    std::unique_ptr<Colunas> colunas;
    {
        // The fiscal region goes first because its ? stands in the Aliqbase join, ahead of the
        // four key marks in the WHERE.
        QVariantList valores{regiaoFiscal};
        valores += chave;
        // The LEFT JOINs keep items whose product or stamps are not registered; that is judged
        // later. The sort by Sequencia and then Num_Item matters: the grouping below takes items
        // with the same Sequencia to be next to each other.
        QSqlQuery q = b.executa(
            QStringLiteral("SELECT i.Num_Item, i.Sequencia, i.Cod_Reduz, i.QUANTIDADE, i.QT_ENTREGE, i.QT_CANCELA, "
                           "i.QT_PRODUCAO, i.PRECO_UNIT, i.Car_Codigo, i.Cod_Deposi, i.TAMANHO, i.DES_PR_VLR, i.VLR_DESCIT, "
                           "i.QTD_PECAS, i.LARGURA2, i.ALTURA, i.COMPRIMENT, i.Unid_Pad, i.OBSERVACAO, i.Per_Comis1, "
                           "i.Per_Comis2, i.PercDescPreco, i.Cod_Venda, i.TipoPreco, i.Lista2, i.DifIcms, i.DESCR_PROD, "
                           "i.UnidPreco, i.COD_CCUSTO, i.FORMULA, i.COD_EMBAL, p.Cod_Reduz AS P_EXISTE, p.CONVERSAO AS P_CONVERSAO, p.NIVEL1 AS P_NIVEL1, "
                           "p.UNID_PAD AS P_UNID_PAD, p.UNID_DIPI AS P_UNID_DIPI, p.SUBST_TRIB AS P_SUBST_TRIB, "
                           "p.PESO AS P_PESO, ci.CAR_DESC1 AS CI_1, ci.CAR_DESC2 AS CI_2, ci.CAR_DESC3 AS CI_3, "
                           "ci.CAR_DESC4 AS CI_4, ci.CAR_DESC5 AS CI_5, ci.CAR_DESC6 AS CI_6, "
                           "cb.Car_Codigo AS CB_CODIGO, cb.CAR_DESC3 AS CB_3 "
                           "FROM Pdcpi i LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                           "LEFT JOIN Carimbo ci ON ci.Car_Codigo = i.Car_Codigo "
                           "LEFT JOIN Aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? "
                           "LEFT JOIN Carimbo cb ON cb.Car_Codigo = a.COD_CARIMB "
                           "WHERE i.Filial = ? AND i.SISTEMA = ? AND i.Num_Pdcp = ? AND i.Cod_Clifor = ? "
                           "ORDER BY i.Sequencia, i.Num_Item"),
            valores);
        while (q.next()) {
            ItemFaturado it;
            // The map is built from the first row and shared by the rest, so column names are
            // resolved once per query.
            if (!colunas)
                colunas = std::make_unique<Colunas>(q.record());
            it.colunas = colunas.get();
            const int n = colunas->quantas;
            it.campos.reserve(n);
            for (int k = 0; k < n; ++k)
                it.campos.append(q.value(k));
            it.produtoExiste = !it.v("P_EXISTE").isNull();
            const double conversao = it.v("P_CONVERSAO").toDouble();
            // A factor of 0 or null would wipe out the invoiced quantity, so it counts as 1.
            it.conversao = conversao == 0 ? 1 : conversao;
            it.nivel1 = it.v("P_NIVEL1").toString().trimmed();
            it.unidPad = it.v("P_UNID_PAD").toString().trimmed();
            it.unidDipi = it.v("P_UNID_DIPI").toString().trimmed();
            it.substTrib = it.v("P_SUBST_TRIB").toString().trimmed();
            it.peso = it.v("P_PESO").toDouble();
            // Counts the stamp's filled description lines, blanks in between left out: with CI_1
            // and CI_3 filled the item takes 2 lines.
            if (it.v("CAR_CODIGO").toInt())
                for (const char* linha : {"CI_1", "CI_2", "CI_3", "CI_4", "CI_5", "CI_6"})
                    if (!it.v(linha).toString().trimmed().isEmpty())
                        ++it.linhasCarimboItem;
            it.carimboBase = it.v("CB_CODIGO").toInt();
            it.sequencia = it.v("SEQUENCIA").toInt();
            it.carimboBaseTerceira = !it.v("CB_3").toString().trimmed().isEmpty();
            const double base = inst == 95 ? it.v("QT_PRODUCAO").toDouble() : it.v("QUANTIDADE").toDouble();
            // 100 ordered, 30 delivered and 10 cancelled leave 60. On 95 the start is the produced
            // quantity: 50 produced with the same figures leaves 10.
            it.aberto = base - it.v("QT_ENTREGE").toDouble() - it.v("QT_CANCELA").toDouble();
            itens.push_back(std::move(it));
        }
    }
    const int ultimaSequencia = itens.empty() ? 0 : itens.back().sequencia;
    Moeda corrente;
    bool algumAberto = false;
    const bool bloqueiaNegativo = filial[QStringLiteral("BloqSldNeg")].AsString().trimmed() == QLatin1String("S");
    for (const ItemFaturado& it : itens) {
        const int seq = it.sequencia;
        if (progresso)
            progresso(2, seq, ultimaSequencia);
        if (inst == 95 && it.v("QT_PRODUCAO").toDouble() == 0)
            dialogos().mostra(QStringLiteral("Item: %1 com produção zerada").arg(seq));
        if (it.aberto > 0) {
            algumAberto = true;
            const int produto = it.v("COD_REDUZ").toInt();
            // Installations 10 and 126 test the stock whatever the branch says. The others test it
            // only with BloqSldNeg at "S", and on 8 only for products whose NIVEL1 is "01".
            const bool testa = inst == 10 || inst == 126 || (bloqueiaNegativo && !(inst == 8 && it.nivel1 != QLatin1String("01")));
            if (testa) {
                // Only 7 and 175 ask for the balance of the item's own deposit; the others pass 0.
                const int deposito = (inst == 7 || inst == 175) && !(inst == 10 || inst == 126) ? it.v("COD_DEPOSI").toInt() : 0;
                const Moeda saldo = saldoEstoque(produto, it.v("TAMANHO").toString().trimmed(), deposito);
                // A balance equal to the open quantity is enough. When short, password 127 lets
                // this item pass and the loop goes on with the next.
                if (saldo < Moeda::deDouble(it.aberto)) {
                    dialogos().mostra(QStringLiteral("Produto sem saldo: ")
                                      + Format(QStringLiteral("%6.6d"), {produto})
                                      + Format(QStringLiteral("%12.4f"), {saldo.paraDouble()}));
                    if (!autoriza(127))
                        return fim(false);
                }
            }
        }
        // Adds up the order's value as the items go by, at the order's price and open quantity.
        corrente += Moeda::deDouble(it.v("PRECO_UNIT").toDouble()) * Moeda::deDouble(it.aberto);
        // The client's open balance plus the value so far is held against the limit at each item.
        // With a limit of 1000 and 700 open, an item of 200 reaches 900 and passes; a further 150
        // makes 1050 and stops, unless password 139 is allowed and given.
        if (c.ControlaLimiteCredito && limite < saldoAberto + corrente && inst != 86 && inst != 239) {
            dialogos().mostra(QStringLiteral("LIMITE DE CREDITO ULTRAPASSADO"));
            if (!instalacoes::creditoVencidoComSenha(inst) || !autoriza(139))
                return fim(false);
        }
    }
    // Nothing left to invoice: the command ends before a number is taken.
    if (!algumAberto) {
        dialogos().mostra(QStringLiteral("PEDIDO COM FATURAMENTO TOTAL"));
        return fim(false);
    }
    // every product and the nature checked before anything is written
    for (const ItemFaturado& it : itens)
        if (it.aberto > 0 && !it.produtoExiste) {
            dialogos().mostra(QStringLiteral("PRODUTO NAO CADASTRADO"));
            return fim(false);
        }
    int natureza = int(fp("Nat_Oper").AsInteger());
    // The converted code is used for the invoice only; the order keeps the one it has. A code not
    // in the table goes on as it is.
    if (hoje().year() > 2002)
        natureza = naturezaConvertida(natureza);
    const QString complemento = fp("COMPLNATOP").AsString().trimmed();
    // Only a warning; what stops the command is the lookup in Natuoper just below, where a null
    // complement counts as an empty one.
    if (natureza < 999)
        dialogos().mostra(QStringLiteral("Natureza de operação errada"));
    if (!b.escalar(QStringLiteral("SELECT COUNT(*) FROM Natuoper WHERE Cod_NatOpe = ? AND COALESCE(COMPLNATOP, '') = ?"),
                   {natureza, complemento})
             .toInt()) {
        dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: %1-%2").arg(natureza).arg(complemento));
        return fim(false);
    }

    // 6, 7: layout and number
    EstadoNumeracao& num = numeracaoNota();
    // This numbering state is shared outside this method, so the type is cleared before numbering
    // and read again once the number has been taken.
    num.TipoNumeracaoNota = 0;
    int entrada = 0;
    if (escolheLeiauteAoFaturar(inst)) {
        // Without a chooser the answer is 0; an empty answer means the user gave up, and no number
        // has been taken yet.
        const std::optional<int> e = escolheNota ? escolheNota() : std::optional<int>(0);
        if (!e)
            return fim(false);
        entrada = *e;
    }
    int tipoNota = 1;
    // Finds out which counter this choice uses before the number is drawn from it, so that devolve
    // knows how to give the number back.
    const ContadorNota contador = contadorDoModo(entrada, num.NumeracaoScanAtiva, inst);
    int numero = ProximoNumeroNota(entrada);
    if (numero == 0) {
        // The branch row may have been left in editing by the numbering; the pending change is
        // dropped.
        if (emEdicao(filial))
            filial.Cancel();
        dialogos().mostra(QStringLiteral("Numero da nota zerado"));
        return fim(false);
    }
    // the number goes back on every refusal from here on
    const int tomado = numero;
    const auto devolve = [&] {
        // Two ways back. A counter that stays in editing has not been written, so cancelling the
        // branch row is enough. One already written needs the row locked, the counter field put
        // back and the row saved.
        if (contador.ficaEmEdicao) {
            if (emEdicao(filial))
                filial.Cancel();
            return;
        }
        // If the lock does not come within the wait, the number is given up and the sequence keeps
        // a gap.
        if (!TravaRegistro(filial, EsperaNumeracaoMs))
            return;
        // The row is written only when DevolveNumeroNota says so; otherwise the Cancel below
        // releases the edit unchanged.
        if (DevolveNumeroNota(filial, contador.campo, tomado))
            GravaRegistro(filial);
        if (emEdicao(filial))
            filial.Cancel();
    };
    if (!(inst == 10 || inst == 86 || inst == 165 || inst == 239)) {
        // The next number by the invoices themselves: the highest one of the branch plus one,
        // leaving out type 3 and series CUP, and counting only system F or natures above 5000.
        // With 1250 as the highest, 1251 is expected.
        const int esperado =
            b.escalar(QStringLiteral("SELECT COALESCE(MAX(Num_Nota), 0) FROM Notas WHERE Filial = ? AND Tipo_Nota <> 3 AND "
                                     "(COALESCE(SERIE, '') <> 'CUP' OR COALESCE(SERIE, '') = '') AND "
                                     "(SISTEMA = 'F' OR NAT_OPER > 5000)"),
                      {numFilial})
                .toInt()
            + 1;
        if (numero != esperado) {
            dialogos().mostra(QStringLiteral("O número desta Nota deve ser %1").arg(esperado));
            // On 45 a number out of sequence is only reported; elsewhere it goes back and the
            // command ends.
            if (inst != 45) {
                devolve();
                return fim(false);
            }
        }
    }
    // Decided after the sequence check, which looks only at invoices of other types than 3.
    if (num.TipoNumeracaoNota == 1 && QList<int>{74, 82, 86, 131, 192, 239}.contains(inst))
        tipoNota = 3;
    // With this choice the invoice carries the order's own number, so the one drawn from the
    // counter is returned first.
    if (entrada == 1 && (inst == 86 || inst == 129 || inst == 239)) {
        devolve();
        numero = pedido;
    }
    const QDate dia = hoje();
    // The five columns compared are those the header is looked up by after the write, so a second
    // row with the same values could not be told from this one.
    if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                 "Cod_Clifor = ? AND DT_ENTRADA = ?"),
                  {numFilial, numero, tipoNota, cliente, b.paraMotor(dia, TipoCampo::Date)})
            .toInt()) {
        dialogos().mostra(QStringLiteral("Ja existe esta nota fiscal nesta data"));
        devolve();
        return fim(false);
    }

    // 8, 9: one transaction
    if (icmsEstado == 0)
        dialogos().mostra(QStringLiteral("Aliquota de icms zerada"));
    const bool obsPedido =
        LeParametroBooleano(b, QString::number(numFilial), QStringLiteral("TransportaObsPedidoParaNf"));
    const bool obsItens =
        LeParametroBooleano(b, QString::number(numFilial), QStringLiteral("TransportaObsItensPedidoParaNf"));
    // Changes only the history written on the invoice header. The parameter and saida were worked
    // out from the order's history and stay as they are.
    int historicoNota = historico;
    if (inst == 95 && num.TipoNumeracaoNota == 1)
        historicoNota = 61;
    if ((inst == 10 || inst == 121 || inst == 126) && (cliente == 30000 || cliente == 30001))
        historicoNota = 4;
    QString prazo;
    // The first six terms as three digits each, 18 characters in all while each term fits: 30, 60
    // and 90 days give "030060090000000000".
    for (int i = 1; i <= 6; ++i)
        prazo += Format(QStringLiteral("%3.3d"), {fp(qPrintable(QStringLiteral("PRZ_VENC%1").arg(i))).AsInteger()});
    // the substitution nature of products under tax substitution
    int naturezaSubst = 0;
    QString complSubst;
    {
        QSqlQuery q = b.executa(QStringLiteral("SELECT Nat_Subst, ComplSubst FROM Natuoper WHERE Cod_NatOpe = ? AND "
                                               "COALESCE(COMPLNATOP, '') = ?"),
                                {natureza, complemento});
        // The substitute nature is taken only when the client's state has tax substitution.
        // Otherwise naturezaSubst stays 0, which the item loop reads as none.
        if (q.next() && estadoSubstituicao) {
            naturezaSubst = q.value(0).toInt();
            complSubst = q.value(1).toString().trimmed();
        }
    }
    // the order items' observation lines, read at once
    QHash<int, QStringList> obsDosItens;
    // Gathered by item number before the transaction starts, so the item loop needs no read for
    // them.
    if (obsItens) {
        QSqlQuery q = b.executa(QStringLiteral("SELECT Num_Item, Observacao FROM ObsPdcpi WHERE Filial = ? AND SISTEMA = ? AND "
                                               "Num_Pdcp = ? AND Cod_Clifor = ? ORDER BY Num_Item, Seq_Obs"),
                                chave);
        while (q.next())
            obsDosItens[q.value(0).toInt()] << q.value(1).toString();
    }
    const bool rastro = inst == 86 || inst == 239;
    if (rastro) {
        // The trace table is defined and ensured before the transaction opens; the item loop only
        // inserts into it.
        defineSeAusente(tabelaCompacta(QStringLiteral("TMP054"),
                                       QStringLiteral("Codigo:I;Pedido:I;Cliente:I;Item:SI;Observacao:S100"),
                                       QStringLiteral("Codigo")));
        b.garanteTabela(QStringLiteral("TMP054"));
    }
    QStringList avisos;
    Table& h = dm_.TNotas;
    Table& ni = dm_.TNotai;
    bool feito = false;
    try {
        Transacao tr(b);
        // The branch row with the advanced counter is posted inside the transaction, so the
        // counter and the invoice are written together.
        if (contador.ficaEmEdicao && emEdicao(filial))
            filial.Post();
        if (!h.Active())
            h.Open();
        h.Append();
        const QVariantMap cabecalho = {
            {QStringLiteral("Filial"), numFilial},
            {QStringLiteral("Num_Nota"), numero},
            {QStringLiteral("Tipo_Nota"), tipoNota},
            {QStringLiteral("Cod_Clifor"), cliente},
            {QStringLiteral("Tr_Codigo"), fp("Tr_Codigo").Value()},
            {QStringLiteral("DT_ENTRADA"), dia},
            {QStringLiteral("DT_EMISSAO"), dia},
            {QStringLiteral("DT_LANCAM"), dia},
            {QStringLiteral("SISTEMA"), QStringLiteral("F")},
            {QStringLiteral("Cod_Vend1"), fp("Cod_Vend1").Value()},
            {QStringLiteral("Cod_Vend2"), fp("Cod_Vend2").Value()},
            {QStringLiteral("ESTADO"), estado},
            {QStringLiteral("PERC_ICMS"), icmsEstado},
            {QStringLiteral("Desp_Financ"), fp("Desp_Financ").AsFloat()},
            {QStringLiteral("Nat_Oper"), natureza},
            {QStringLiteral("ComplNatOp"), complemento},
            {QStringLiteral("OC_DOCLIE"), fp("ORDCOMPCLI").AsString()},
            {QStringLiteral("FRETE_NO"), fp("Vlr_Frete").AsFloat()},
            {QStringLiteral("FRT_CIFFOB"), fp("FRT_CIFFOB").Value()},
            {QStringLiteral("QT_VOLUME"), fp("QT_VOLUME").AsFloat()},
            {QStringLiteral("SERIE"), QStringLiteral(" ")},
            {QStringLiteral("Est_Hist"), historicoNota},
            {QStringLiteral("Prazo"), prazo},
        };
        // A QVariantMap is walked in alphabetical order of its keys, not in the order written
        // above, so no field here may rely on another being set first.
        for (auto it = cabecalho.begin(); it != cabecalho.end(); ++it)
            poe(h, it.key(), it.value());
        // The same VLR_BONIFI is a percentage with P and an amount with V, and goes to a different
        // invoice field in each case; with another mark no bonus is carried over.
        const QString bonif = fp("BONIPERVLR").AsString().trimmed().toUpper();
        if (bonif == QLatin1String("P"))
            poe(h, QStringLiteral("PERC_BONIF"), fp("VLR_BONIFI").AsFloat());
        else if (bonif == QLatin1String("V"))
            poe(h, QStringLiteral("VLR_DESCON"), fp("VLR_BONIFI").AsFloat());
        h.Post();
        marco("cabecalho");
        if (obsPedido) {
            int seq = 0;
            for (const char* campo : {"OBSER1", "OBSER2"}) {
                ++seq;
                const QString texto = fp(campo).AsString().trimmed();
                if (!texto.isEmpty())
                    b.executa(QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"),
                              {numFilial, cliente, numero, b.paraMotor(dia, TipoCampo::Date), seq, texto});
            }
        }
        // items, grouped by Sequencia
        if (!ni.Active())
            ni.Open();
        // Product 9501 is numbered 1001, 1002 and so on, and the other items 1, 2, 3, which keeps
        // the two apart on the invoice. finalizados counts finished groups, not rows;
        // linhasCarimbo counts the lines the stamps take.
        int numItem = 0, numMaoDeObra = 1000, finalizados = 0, linhasCarimbo = 0;
        // The distinct base-rate stamps met so far; 0 marks a free place.
        std::array<int, 10> carimbosNota{};
        int grupoAtual = -1;
        double totalGrupo = 0;
        // Installations 30, 31 and 32 do not count lines against the maximum, and are also the
        // ones that look up the client's price when the order's is 0.
        const bool contaLinhas = !(inst == 30 || inst == 31 || inst == 32);
        const bool precoDoCliente = !contaLinhas;
        // The direct statements take the date in the engine's own form, while the cursor fields
        // take the QDate.
        const QVariant dataMotor = b.paraMotor(dia, TipoCampo::Date);
        const QString anoMes = dia.toString(QStringLiteral("yyyyMM"));
        const QVariant vendedor2 = fp("Cod_Vend2").Value();
        const QString ordemCliente = fp("ORDCOMPCLI").AsString();
        // The last open item of a group (items without an open quantity do
        // not close it) is finished before its one post: the tax engine on
        // the group's whole open quantity, its own quantity put back, the
        // cost stamp and the counter clerk.
        const auto ultimoDoGrupo = [&](std::size_t i) {
            // Looks ahead to the next open item. With open quantities 5, 0 and 3 in one Sequencia,
            // the first is not the last, because the third is still open. If the third were 0 too,
            // the first would finish the group.
            for (std::size_t j = i + 1; j < itens.size(); ++j)
                if (itens[j].aberto > 0)
                    return itens[j].sequencia != itens[i].sequencia;
            return true;
        };
        DetalhesDoItem detalhes(dm_);
        // The fields of the item cursor, found once.
        const auto campo = [&ni](const char* nome) { return &ni[QString::fromLatin1(nome)]; };
        struct Copia {
            Field* destino;
            int origem; ///< the column of the items' read
        };
        std::vector<Copia> copias;
        // These fields have the same name in the order item and the invoice item, so each pair is
        // resolved from a single name.
        for (const char* c : {"Cod_Venda", "Cod_Reduz", "TipoPreco", "Per_Comis1", "Per_Comis2", "Lista2", "DifIcms", "DESCR_PROD",
                              "UnidPreco", "COD_CCUSTO", "TAMANHO", "FORMULA", "COD_EMBAL", "Car_Codigo", "Cod_Deposi"})
            copias.push_back({campo(c), (*colunas)(c)});
        // The one copied field whose names differ: the order's PercDescPreco goes into Lista3.
        copias.push_back({campo("Lista3"), (*colunas)("PercDescPreco")});
        Field *fFilial = campo("Filial"), *fNota = campo("Num_Nota"), *fTipo = campo("Tipo_Nota"),
              *fCliente = campo("Cod_Clifor"), *fData = campo("DT_ENTRADA"), *fItem = campo("Num_Item"),
              *fVend2 = campo("Cod_Vend2"), *fAnoMes = campo("ANO_MES"), *fParametro = campo("Parametro"),
              *fDescPv = campo("DESCIT_PV"), *fDescit = campo("VLR_DESCIT"), *fPreco = campo("PRECO_UNIT"),
              *fPecas = campo("QTD_PECAS"), *fLargura = campo("LARGURA"), *fAltura = campo("ALTURA"),
              *fComprimento = campo("COMPRIMENT"), *fUnidade = campo("Unid_Pad"), *fOrdem = campo("Ord_Compra"),
              *fItemOrdem = campo("It_OrdComp"), *fOrdemCliente = campo("ORDCOMPCLI"), *fNatureza = campo("Nat_Oper"),
              *fCompl = campo("ComplNatOp"), *fQuantidade = campo("QUANTIDADE"), *fQuantidade2 = campo("Quantidade2"),
              *fComis1 = campo("Per_Comis1"), *fComis2 = campo("Per_Comis2"), *fLista3 = campo("Lista3");
        std::vector<Field*> impostos;
        for (const char* c : {"BT_ICMS", "BI_ICMS", "BO_ICMS", "BT_IPI", "BI_IPI", "BO_IPI", "VLR_IPI", "VLR_CREIPI", "VLR_ICMS"})
            impostos.push_back(campo(c));
        for (std::size_t indice = 0; indice < itens.size(); ++indice) {
            const ItemFaturado& it = itens[indice];
            if (it.aberto <= 0)
                continue;
            const int seq = it.sequencia;
            if (progresso)
                progresso(3, seq, ultimaSequencia);
            // The line count is settled once per group, at its first open item, before a row is
            // appended.
            if (seq != grupoAtual && contaLinhas) {
                // the lines this group takes: its own stamp's, then the
                // product's base-rate stamp
                linhasCarimbo += it.linhasCarimboItem;
                // The group itself needs a line, so reaching the maximum already stops: with a
                // maximum of 10, 7 finished groups and 3 stamp lines leave no room. Leaving the
                // loop does not undo the invoice; the items not reached stay open in the order.
                if (maxItens > 0 && finalizados + linhasCarimbo >= maxItens) {
                    avisos << QStringLiteral("Completou o maximo de itens da nota fiscal");
                    break;
                }
                if (it.carimboBase) {
                    // A base-rate stamp new to this invoice takes a free place and one line; one
                    // already noted takes neither.
                    if (std::find(carimbosNota.begin(), carimbosNota.end(), it.carimboBase) == carimbosNota.end()) {
                        const auto livre = std::find(carimbosNota.begin(), carimbosNota.end(), 0);
                        if (livre != carimbosNota.end()) {
                            *livre = it.carimboBase;
                            ++linhasCarimbo;
                        }
                    }
                    // Apart from that line, each group with a base-rate stamp adds one, or two
                    // when the stamp has a third description, except on 19 and 41.
                    if (!(inst == 19 || inst == 41))
                        linhasCarimbo += it.carimboBaseTerceira ? 2 : 1;
                    // Here the total may equal the maximum. With 10 allowed, 6 finished and 2
                    // stamp lines, a new stamp adds 1 and its group 1, making 10, which passes;
                    // with a third description it makes 11 and stops.
                    if (maxItens > 0 && finalizados + linhasCarimbo > maxItens) {
                        avisos << QStringLiteral("Total de itens da nota atingido");
                        break;
                    }
                }
            }
            if (seq != grupoAtual) {
                grupoAtual = seq;
                // The total starts again with the group, so the tax engine sees only the
                // quantities of one Sequencia.
                totalGrupo = 0;
            }
            const int produto = it.v("COD_REDUZ").toInt();
            detalhes.fecha();
            // the row's totals are for the grids: worked out once it is posted
            std::optional<SemCalculados> semCalculados(std::in_place, ni);
            ni.Append();
            fFilial->SetValue(numFilial);
            fNota->SetValue(numero);
            fTipo->SetValue(tipoNota);
            fCliente->SetValue(cliente);
            fData->SetValue(dia);
            fItem->SetValue(produto == 9501 ? ++numMaoDeObra : ++numItem);
            fVend2->SetValue(vendedor2);
            for (const Copia& c : copias)
                c.destino->SetValue(it.campos.value(c.origem));
            fAnoMes->SetValue(anoMes);
            fParametro->SetValue(parametroHist);
            const QString dpv = it.v("DES_PR_VLR").toString().trimmed().toUpper();
            // The discount is copied only with a P or V mark; otherwise both fields stay as the
            // append left them.
            if (dpv == QLatin1String("P") || dpv == QLatin1String("V")) {
                fDescPv->SetValue(it.v("DES_PR_VLR"));
                fDescit->SetValue(it.v("VLR_DESCIT"));
            }
            fPreco->SetValue(it.v("PRECO_UNIT"));
            if (!(inst == 95 || inst == 131))
                fPecas->SetValue(it.v("QTD_PECAS"));
            fLargura->SetValue(it.v("LARGURA2"));
            fAltura->SetValue(it.v("ALTURA"));
            fComprimento->SetValue(it.v("COMPRIMENT"));
            const double lg = it.v("LARGURA2").toDouble(), al = it.v("ALTURA").toDouble(), co = it.v("COMPRIMENT").toDouble();
            // The DIPI unit comes first. Without it the sizes decide: length 1 with width 0.5
            // gives "M"; all three at 1, or all at 0, give the product's own unit; sizes such as
            // 2, 3 and 4 leave the unit blank.
            QString unidade = it.unidDipi;
            if (unidade.isEmpty()) {
                if (co == 1 && !(lg == 1 && al == 1))
                    unidade = QStringLiteral("M");
                else if ((co == 1 && lg == 1 && al == 1) || (co == 0 && lg == 0 && al == 0))
                    unidade = it.unidPad;
            }
            fUnidade->SetValue(unidade);
            fOrdem->SetValue(pedido);
            fItemOrdem->SetValue(it.v("NUM_ITEM"));
            fOrdemCliente->SetValue(ordemCliente);
            // Needs both the product's mark and a substitute nature found for the client's state;
            // nature and complement then change together.
            const bool substituto = it.substTrib == QLatin1String("S") && naturezaSubst > 0;
            fNatureza->SetValue(substituto ? naturezaSubst : natureza);
            fCompl->SetValue(substituto ? complSubst : complemento);
            // The tax fields start at zero because the tax engine is called only for the last open
            // item of a group.
            for (Field* f : impostos)
                f->SetValue(0.0);
            // 172 invoices the weight; the order keeps its own unit
            double quantidade = it.aberto;
            if (inst == 172) {
                // Quantidade2 keeps the quantity in the order's unit while QUANTIDADE receives the
                // weight.
                fQuantidade2->SetValue(it.aberto);
                quantidade = pesoFaturado(it.v("UNID_PAD").toString().trimmed().toUpper(), it.peso,
                                          it.v("TAMANHO").toString().trimmed().toDouble(), it.aberto);
            }
            // The invoice shows the converted quantity, but the group total and the order's
            // balance stay in the order's unit: 10 open with a factor of 12 put 120 on the invoice
            // and 10 in totalGrupo.
            quantidade *= it.conversao;
            totalGrupo += it.aberto;
            // Called with the new row already filled and its price at 0, and before the taxes are
            // worked out.
            if (precoDoCliente && it.v("PRECO_UNIT").toDouble() == 0 && precoClienteProduto)
                precoClienteProduto(cliente, produto);
            const bool finaliza = ultimoDoGrupo(indice);
            if (finaliza) {
                // Put in only for the tax calculation. With 4 and 6 open in one group, the second
                // row holds 10 while the taxes are worked out and, with a factor of 1, goes back
                // to 6 before the post.
                fQuantidade->SetAsFloat(totalGrupo);
                calculaImpostosItem();
            }
            fQuantidade->SetAsFloat(quantidade);
            // Must follow the line above, so that the cost is worked out with the row's own
            // quantity and not the group's.
            custoItemNota();
            // the pricing and the cost stamp may have put the product's
            // rates in: the order's stand
            if (inst != 10)
                fComis2->SetValue(it.v("Per_Comis2"));
            fComis1->SetValue(it.v("Per_Comis1"));
            fLista3->SetValue(it.v("PercDescPreco"));
            if (finaliza) {
                fVend2->SetValue(vendedor2);
                ++finalizados;
            }
            // Taken from the row before the post, since the steps above may have changed the
            // price; the statements below need what the invoice holds, not what the order said.
            const QVariant preco = fPreco->Value();
            const QVariant numItemNota = fItem->Value();
            // Puts the calculated-fields handler back before the post, so that the totals are
            // worked out on the complete row.
            semCalculados.reset();
            ni.Post();
            if (obsItens) {
                int seqObs = 0;
                QStringList linhas;
                const QString obs = it.v("OBSERVACAO").toString().trimmed();
                // The item's own observation comes first and its ObsPdcpi lines follow, numbered
                // 1, 2, 3 without gaps; an item with neither inserts nothing.
                if (!obs.isEmpty())
                    linhas << obs;
                linhas += obsDosItens.value(it.v("NUM_ITEM").toInt());
                for (const QString& linha : std::as_const(linhas))
                    executaDireto(b, QStringLiteral("INSERT INTO ObsNotai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, "
                                                      "Num_Item, Seq_Obs, Observacao) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                       {numFilial, numero, tipoNota, cliente, dataMotor, numItemNota, ++seqObs, linha});
            }
            if (saida) {
                // In standard SQL the right-hand sides see the row as it was, so Saldo has to add
                // the new quantity itself. With 100 ordered, 30 delivered, 10 cancelled and 60
                // invoiced, QT_ENTREGE becomes 90 and Saldo 100 - (10 + 30 + 60) = 0.
                executaDireto(b, QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = COALESCE(QT_ENTREGE, 0) + ?, NotaFiscal = ?, "
                                                  "Dt_Fatura = ?, Saldo = QUANTIDADE - (COALESCE(QT_CANCELA, 0) + "
                                                  "COALESCE(QT_ENTREGE, 0) + ?) WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? "
                                                  "AND Cod_Clifor = ? AND Num_Item = ?"),
                                   {it.aberto, numero, dataMotor, it.aberto, numFilial, sistema, pedido, cliente, it.v("NUM_ITEM")});
                // The product's last sale takes the converted quantity and the price on the
                // invoice row; with several rows of the same product the last one written stands.
                executaDireto(b, QStringLiteral("UPDATE Estproma SET Cod_Ult_Cl = ?, Nr_Ult_Nf = ?, Data_Vend = ?, Qtd_Vend = ?, "
                                                  "Preco_Vend = ? WHERE Filial = ? AND Cod_Reduz = ?"),
                                   {cliente, numero, dataMotor, quantidade, preco, numFilial, produto});
                if (inst == 7) {
                    const int mudados = executaDireto(b, QStringLiteral("UPDATE Precocli SET PRECO = ?, Data_Dolar = ? WHERE Filial = ? AND "
                                                                    "Cod_Clifor = ? AND Cod_Reduz = ?"),
                                                     {preco, dataMotor, numFilial, cliente, produto});
                    // No row changed means the client has no price for this product yet, so one is
                    // inserted.
                    if (mudados == 0)
                        executaDireto(b, QStringLiteral("INSERT INTO Precocli (Filial, Cod_Clifor, Cod_Reduz, Formula, PRECO, "
                                                          "Data_Dolar) VALUES (?, ?, ?, '', ?, ?)"),
                                           {numFilial, cliente, produto, preco, dataMotor});
                }
            }
            // The code is the highest in the table plus one, found by the insert itself; an empty
            // table starts at 1.
            if (rastro)
                executaDireto(b, QStringLiteral("INSERT INTO TMP054 (Codigo, Pedido, Cliente, Item, Observacao) SELECT "
                                                  "COALESCE(MAX(Codigo), 0) + 1, ?, ?, ?, 'Ponto1 Ponto2 Ponto3 Ponto4 ' FROM TMP054"),
                                   {pedido, cliente, it.v("NUM_ITEM")});
            marco("item");
        }
        marco("itens");
        // The last database step of the block: an ErroBanco raised earlier skips it and leaves
        // feito false.
        tr.confirma();
        feito = true;
    } catch (const ErroBanco& e) {
        // The error joins the notices already gathered, and the failure branch below shows them
        // all as errors.
        avisos << e.mensagem();
    }
    if (!feito) {
        // The item cursor is released before the header, and both before the number goes back, so
        // no half-filled row stays in editing.
        if (emEdicao(ni))
            ni.Cancel();
        if (emEdicao(h))
            h.Cancel();
        for (const QString& a : std::as_const(avisos))
            dialogos().erro(a);
        devolve();
        return fim(false);
    }
    // the invoice is written: the progress window goes before the notices
    if (fimProgresso)
        fimProgresso();
    for (const QString& a : std::as_const(avisos))
        dialogos().mostra(a);
    // Set only after the transaction is confirmed, so a number other than 0 tells the caller that
    // the invoice exists.
    NumeroNota = numero;
    TipoNota = tipoNota;

    // 10: the invoice screen's save of the new header
    c.ModoFaturamento = QStringLiteral("PED");
    l_.AcaoPedido = QStringLiteral("I");
    // the cursor stays on the header it posted; looked up only when it moved
    const auto noCabecalho = [&] {
        // The whole key is compared, because the number alone may repeat with another type, client
        // or date.
        return h.State() == dsBrowse && !h.IsEmpty() && h[QStringLiteral("Filial")].AsInteger() == numFilial &&
               h[QStringLiteral("Num_Nota")].AsInteger() == numero && h[QStringLiteral("Tipo_Nota")].AsInteger() == tipoNota &&
               h[QStringLiteral("Cod_Clifor")].AsInteger() == cliente && h[QStringLiteral("DT_ENTRADA")].AsDate() == dia;
    };
    const bool localizado = noCabecalho() || h.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor;DT_ENTRADA"),
                                                      {numFilial, numero, tipoNota, cliente, dia});
    bool gravada = false;
    // Set before gravaNota runs, because its default copies both into the invoice screen's logic.
    MaxItensNota = maxItens;
    EnderecoEntregaPedido = enderecoEntrega > 0 ? enderecoEntrega : 0;
    // Needs the header found, its row locked and a save function, in this order; if one fails the
    // invoice is not withdrawn, since the transaction has already been confirmed.
    if (localizado && TravaRegistro(h) && gravaNota)
        gravada = gravaNota();
    // The user is told to finish the invoice on its own screen; the command still counts as done
    // and answers true.
    if (!gravada)
        dialogos().mostra(QStringLiteral("A nota fiscal %1 foi incluída e não gravada: conclua-a na emissão de notas.")
                              .arg(numero));
    // 11
    if (inst == 8 && fp("Tipo").AsString().trimmed() == QLatin1String("ORC"))
        b.executa(QStringLiteral("UPDATE Pdcps SET Tipo = 'CIF' WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? AND "
                                 "Cod_Clifor = ?"),
                  chave);
    // Shows the list at this order after the last write to it.
    tela_.mostraLista(pedido);
    return fim(true);
}

} // namespace krav
