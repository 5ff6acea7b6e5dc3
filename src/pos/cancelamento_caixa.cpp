/*
 * Removes one item or a whole sale from the tables and cancels the matching item or coupon on the
 * fiscal printer. Both cancels follow one path: read the rows, build the list of record locks,
 * take them through Travas, then write inside a transaction that any std::exception abandons. The
 * reads come first because the lock keys and the later deletes are built from them. In "CUP" mode
 * the item cancel asks the printer before writing, while the sale cancel asks it after the commit.
 * The printer functions choose the library by model name and reduce its return codes to true or
 * false. The current mode, installation number and statement trace are shared through contexto().
 */
#include "pos/cancelamento_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/moeda.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/gravacao/travas_registros.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/comandos_ecf.h"
#include "pos/impressora_fiscal.h"
#include "pos/itens_caixa.h"
#include "products/saldo_estoque.h"
#include "services/parametros.h"
#include "services/registro.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace krav {

namespace {

bool em(std::initializer_list<int> lista, int v) { return std::find(lista.begin(), lista.end(), v) != lista.end(); }

/// Records the statement in the till's trace, then runs it.
QSqlQuery executa(Banco& b, const char* nome, const QString& sql, const QVariantList& valores)
{
    Contexto& c = contexto();
    c.NomeComponenteConsulta = QStringLiteral("qrAux");
    c.NomeConsulta = QString::fromLatin1(nome);
    c.SqlConsulta = sql;
    return b.executa(sql, valores);
}

// Returns false in every case, so callers can write `code == 0 || recusaItem(...)`: the message
// appears only when the left side fails, and the whole expression is then false.
bool recusaItem(bool limpaLiberada)
{
    dialogos().mostra(QStringLiteral("Ocorreu erro no Cancelamento do item"));
    if (limpaLiberada)
        estadoEcf().OperacaoLiberada = false;
    return false;
}

// The bound values follow the order of the placeholders: branch, number, type, client, entry date.
// OndeDocumentoNota and the BENEF statements rely on that order, so a new field must be added to
// both sides. `tipoNota` is a separate argument because the labour companion shares the sale's
// other four fields under type 2.
QVariantList chaveVenda(Banco& b, const VendaCaixa& v, int tipoNota)
{
    return {v.filial, v.numNota, tipoNota, v.codClifor, b.paraMotor(v.entrada, TipoCampo::Date)};
}

// Same five fields as chaveVenda, but with the plain QDate: this key is used to build lock texts,
// not to bind statement values.
ChaveDocumento documento(const VendaCaixa& v, int tipoNota) { return {v.filial, v.numNota, tipoNota, v.codClifor, v.entrada}; }

/// One item as both cancels read it.
struct ItemVenda {
    int numItem = 0, numOS = 0, codReduz = 0, deposito = 0;
    QString anoMes, tamanho;
    // `bases` adds the three ICMS bases; `total` adds IPI and ICMS-ST to them. Bases of 100, 0 and
    // 20 with 5 of IPI and 3 of ICMS-ST give bases 120 and total 128.
    double bases = 0, total = 0;
};

// With `numItem` at 0 the filter is left out and every item of the document comes back. The
// ascending order matters to CancelaItemVenda, which renumbers in the order read here.
std::vector<ItemVenda> leItens(Banco& b, const VendaCaixa& v, int tipoNota, int numItem = 0)
{
    std::vector<ItemVenda> r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Num_Item, NumOS, Cod_Reduz, Cod_Deposi, Ano_Mes, Tamanho, "
                                  "COALESCE(Bt_Icms, 0) + COALESCE(Bi_Icms, 0) + COALESCE(Bo_Icms, 0), "
                                  "COALESCE(Vlr_Ipi, 0) + COALESCE(Vlr_IcmSub, 0) FROM Notai") +
                       OndeDocumentoNota + (numItem ? QStringLiteral(" AND Num_Item = ?") : QString()) +
                       QStringLiteral(" ORDER BY Num_Item"),
                   chaveVenda(b, v, tipoNota) + (numItem ? QVariantList{numItem} : QVariantList{}),
                   [&](const LinhaConsulta& l) {
                       ItemVenda i;
                       i.numItem = int(l.inteiro(0));
                       i.numOS = int(l.inteiro(1));
                       i.codReduz = int(l.inteiro(2));
                       i.deposito = int(l.inteiro(3));
                       i.anoMes = l.texto(4);
                       i.tamanho = l.texto(5);
                       i.bases = l.real(6);
                       i.total = i.bases + l.real(7);
                       r.push_back(i);
                   });
    return r;
}

/// A processing link whose destination is an item of the sale.
struct VinculoBenef {
    int numItem = 0, cliente = 0, numNota = 0, tipoNota = 0, itemOrigem = 0;
    QDate entrada;
    double quantidade = 0;
    // Lock key of the origin row, fields joined by bars with the date in ISO form. It names the
    // origin, not the sale's item, because the origin's balance is what desfazVinculos changes.
    QString texto(int filial) const
    {
        return QStringList{QString::number(filial), QString::number(cliente), QString::number(numNota),
                           QString::number(tipoNota), entrada.toString(Qt::ISODate), QString::number(itemOrigem)}
            .join(QLatin1Char('|'));
    }
};

/// The links of installations 99 and 179 (every item, or only `numItem`).
std::vector<VinculoBenef> leVinculos(Banco& b, const VendaCaixa& v, int numItem = 0)
{
    std::vector<VinculoBenef> r;
    // Other installations, or a database without BENEF, get an empty list, which turns the later
    // locks and desfazVinculos into no-ops.
    if (!em({99, 179}, contexto().FatModNf) || !b.existeTabela(QStringLiteral("BENEF")))
        return r;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT DNum_Item, OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, "
                                  "COALESCE(Quantidade, 0) FROM BENEF WHERE Filial = ? AND DNum_Nota = ? AND DTipo_Nota = ? "
                                  "AND DCodClifor = ? AND DData_Ent = ?") +
                       (numItem ? QStringLiteral(" AND DNum_Item = ?") : QString()),
                   chaveVenda(b, v, v.tipoNota) + (numItem ? QVariantList{numItem} : QVariantList{}),
                   [&](const LinhaConsulta& l) {
                       // Column 5 is read before column 4 because the struct declares `itemOrigem`
                       // ahead of `entrada`; the values must follow the declaration order, not the
                       // SELECT.
                       r.push_back({int(l.inteiro(0)), int(l.inteiro(1)), int(l.inteiro(2)), int(l.inteiro(3)),
                                    int(l.inteiro(5)), l.data(4), l.real(6)});
                   });
    return r;
}

/// Each link's origin gets its quantity back; the link goes.
void desfazVinculos(Banco& b, const VendaCaixa& v, const std::vector<VinculoBenef>& vinculos)
{
    for (const VinculoBenef& x : vinculos) {
        // The origin's own row is the one with no destination client (null or 0), so the last
        // condition keeps the quantity from being added to link rows of the same origin. A balance
        // of 10 with a link of 4 becomes 14; a null balance counts as 0.
        executa(b, "qrAux2",
                QStringLiteral("UPDATE BENEF SET Saldo = COALESCE(Saldo, 0) + ? WHERE Filial = ? AND OCodClifor = ? AND "
                               "ONum_Nota = ? AND OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND "
                               "(DCodClifor IS NULL OR DCodClifor = 0)"),
                {x.quantidade, v.filial, x.cliente, x.numNota, x.tipoNota, b.paraMotor(x.entrada, TipoCampo::Date), x.itemOrigem});
        // The delete goes by destination item, so an item with two origins loses both link rows on
        // the first pass. The second origin still gets its quantity back, because the list was
        // read beforehand.
        executa(b, "qrAux2",
                QStringLiteral("DELETE FROM BENEF WHERE Filial = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND DCodClifor = ? AND "
                               "DData_Ent = ? AND DNum_Item = ?"),
                chaveVenda(b, v, v.tipoNota) + QVariantList{x.numItem});
    }
}

// Balances are rebuilt here only when the branch has BloqSldNeg at "S" and the update is not being
// deferred during the movement; otherwise both cancels skip AtualizaSaldosEstoque.
bool saldoPorItem()
{
    return DMFilial().TFilial[QStringLiteral("BloqSldNeg")].AsString() == QLatin1String("S") && !SaldoAdiadoDuranteMovimento();
}

// An item without its own Ano_Mes is counted in the month of the sale's entry date, written as six
// digits, year then month.
ChaveSaldo chaveSaldo(const ItemVenda& i, const VendaCaixa& v)
{
    return {i.anoMes.isEmpty() ? v.entrada.toString(QStringLiteral("yyyyMM")) : i.anoMes, i.codReduz, i.tamanho, i.deposito};
}

/// The locks of a chain, taken before its transaction; released however it ends.
class Travas {
public:
    explicit Travas(Banco& b) : b_(b), dono_(novoDonoNotaSimples()) {}
    // The open chain is dropped first, unconfirmed if nobody closed it, and only then are the
    // owner's locks released. Errors are swallowed because an exception leaving a destructor would
    // end the program.
    ~Travas()
    {
        cadeia_.reset();
        try {
            b_.liberaTudo(dono_);
        } catch (...) {
        }
    }
    // travaRegistros may leave a transaction open in `cadeia_`; emCadeia tells the caller whether
    // it did.
    bool toma(const RegistrosTravados& r) { return travaRegistros(b_, r, dono_, &cadeia_); }
    bool emCadeia() const { return cadeia_ != nullptr; }
    /// The chain's commit gives back the lock rows with the writes.
    void confirma()
    {
        dialeto::liberaComACadeia(b_, dono_);
    }
    // Commits the chain when there is one and forgets it. Calling it again, or without a chain,
    // does nothing.
    void fechaCadeia()
    {
        if (cadeia_)
            cadeia_->confirma();
        cadeia_.reset();
    }
    // Drops the chain without confirming it; the locks themselves are released by the destructor.
    void desfaz() { cadeia_.reset(); }

private:
    Banco& b_;
    quint64 dono_;
    std::unique_ptr<Transacao> cadeia_;
};

} // namespace

/// A SWEDA command and its reply (after a second, through the remote
/// library, on a terminal server); 0 when taken, else the library's return
/// or -1 for a refusing reply.
int EnviaComandoSweda(BibliotecaSweda& s, const QString& comando)
{
    const Contexto& ctx = contexto();
    QString resposta;
    int r = 0;
    if (ctx.ImpressaoViaTs) {
        esperaEcf()(1000);
        r = s.EnviaComandoRemoto(ctx.HandlePortaSweda, comando);
        if (r == 0)
            s.LeRespostaRemota(ctx.HandlePortaSweda, resposta, 512);
    } else {
        r = s.EnviaComando(comando);
        if (r == 0)
            s.LeResposta(resposta, 512);
    }
    // The reply is examined only when the library took the command, so a library error keeps its
    // own code. A reply beginning with ".-" turns a 0 into -1.
    if (r == 0 && resposta.startsWith(QLatin1String(".-")))
        r = -1;
    return r;
}

bool CancelaItemCaixaEcf(const QString& modelo, BibliotecasEcf& b, int numero, const QString& observacao)
{
    // Trimming and upper-casing let a stored " epson " match "EPSON". Success is not the same
    // value everywhere: the Schalter, MP20, SWEDA and EPSON calls answer 0, the Daruma and BEMAFI
    // ones answer 1.
    const QString m = modelo.trimmed().toUpper();
    const QString texto = QString::number(numero);
    if (m == QLatin1String("SCHALTER2") || m == QLatin1String("SCHALTER30"))
        return b.schalter().ecfCancItemDef(comandos::digitos(numero, 4), observacao) == 0 || recusaItem(false);
    if (m == QLatin1String("BEMATECH"))
        return b.mp20().FormataTX(comandos::bematechCancelaItem(numero)) == 0 || recusaItem(true);
    if (m == QLatin1String("SWEDA"))
        return EnviaComandoSweda(b.sweda(), comandos::swedaCancelaItem(numero)) == 0 || recusaItem(true);
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return b.daruma().Daruma_FI_CancelaItemGenerico(texto) == 1 || recusaItem(false);
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return b.bemafi().Bematech_FI_CancelaItemGenerico(texto) == 1 || recusaItem(false);
    if (m == QLatin1String("EPSON")) {
        if (b.epson().EPSON_Fiscal_Cancelar_Item(texto) == 0)
            return true;
        dialogos().mostra(MensagemRetornoEpson());
        return false;
    }
    // A model outside the list counts as accepted, so CancelaItemVenda goes on to change the
    // tables without any printer command.
    return true;
}

bool CancelaCupomVendaEcf(const QString& modelo, BibliotecasEcf& b)
{
    const QString m = modelo.trimmed().toUpper();
    if (m == QLatin1String("SCHALTER2") || m == QLatin1String("SCHALTER30")) {
        if (b.schalter().ecfCancVenda(QString()) == 0)
            return true;
        dialogos().mostra(QStringLiteral("Ocorreu o erro no Cancelamento do Cupom"));
        return false;
    }
    if (m == QLatin1String("BEMATECH")) {
        const int r = b.mp20().FormataTX(comandos::bematech(QStringLiteral("14")));
        if (r == 0)
            return true;
        dialogos().mostra(QString::fromUtf8("Ocorreu o erro número no Cancelamento do Cupom ") + QString::number(r));
        return false;
    }
    if (m == QLatin1String("SWEDA")) {
        const int r = EnviaComandoSweda(b.sweda(), comandos::sweda(QStringLiteral("05")));
        if (r == 0)
            return true;
        dialogos().mostra(QStringLiteral("Ocorreu o erro no Cancelamento do Cupom ") + QString::number(r));
        return false;
    }
    // These models share one call, which works out its printer without `b`, and then fall through
    // to the final true.
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600") || m == QLatin1String("BEMAFI32") ||
        m == QLatin1String("MP2100") || m == QLatin1String("EPSON"))
        CancelaCupomAberto();
    return true;
}

// Reads the item, refuses one from a service order, locks all rows it will touch, then writes in a
// single transaction. `numero` must be above zero, since leItens takes 0 as "every item"; the
// dialog enforces that.
ItemCancelado CancelaItemVenda(const VendaCaixa& v, int numero, const QString& observacao,
                               const std::function<void(const char*)>& marco)
{
    Contexto& ctx = contexto();
    Banco& b = bancoEmpresa();
    registraTabelasMovPed();
    for (const char* t : {"Notai", "NOTAI3"})
        b.garanteTabela(QString::fromLatin1(t));
    const std::vector<ItemVenda> lidos = leItens(b, v, v.tipoNota, numero);
    if (lidos.empty())
        return ItemCancelado::Ausente;
    const ItemVenda item = lidos.front();
    if (item.numOS != 0) {
        dialogos().mostra(QString::fromUtf8("Item de OS não pode ser cancelado"));
        return ItemCancelado::ItemDeOs;
    }
    const bool cup = ctx.ModoFaturamento == QLatin1String("CUP");
    // The item, the later ones that close the gap, the processing origins.
    const ChaveDocumento doc = documento(v, v.tipoNota);
    std::vector<int> seguintes;
    // Only deleting a row leaves a gap, so on the coupon this list stays empty and no later item
    // is locked or renumbered. Cancelling 3 out of 1 to 5 collects 4 and 5.
    if (!cup)
        for (const ItemVenda& i : leItens(b, v, v.tipoNota))
            if (i.numItem > numero)
                seguintes.push_back(i.numItem);
    const std::vector<VinculoBenef> vinculos = leVinculos(b, v, numero);
    // Everything the writes below will change goes into one list, so a lock given up returns
    // before the printer or the tables are touched.
    RegistrosTravados registros{{QStringLiteral("Notai"), doc.textoItem(numero)}};
    // The later items move down into numbers the item and they free.
    for (int n : seguintes)
        registros.append({QStringLiteral("Notai"), doc.textoItem(n)});
    for (const VinculoBenef& x : vinculos)
        registros.append({QStringLiteral("BENEF"), x.texto(v.filial)});
    Travas travas(b);
    if (!travas.toma(registros))
        return ItemCancelado::Recusado;
    // The printer first: the tables change only once it took the cancel.
    if (cup) {
        // The chain's transaction is committed before the printer is called, so it is not held
        // open while the printer works.
        travas.fechaCadeia();
        if (!CancelaItemCaixaEcf(ctx.ModeloEcf, bibliotecasEcf(), numero, observacao))
            return ItemCancelado::Recusado;
    }
    try {
        // `tr` lives inside the try block, so on an exception it is already gone when the catch
        // drops the chain that encloses it.
        Transacao tr(b);
        desfazVinculos(b, v, vinculos);
        const QVariantList chave = chaveVenda(b, v, v.tipoNota);
        if (cup) {
            // The row keeps its number because the printer is addressed by that same number:
            // cancelling item 2 must leave item 3 as 3 for a later cancel.
            executa(b, "qrAux",
                    QStringLiteral("UPDATE Notai SET Bt_Icms = 0, Bi_Icms = 0, Bo_Icms = 0") + OndeDocumentoNota +
                        QStringLiteral(" AND Num_Item = ?"),
                    chave + QVariantList{numero});
        } else {
            // After the delete, each later item moves down by one in both tables: with 3 gone, 4
            // becomes 3 and then 5 becomes 4. Going the other way, 5 would collide with the
            // existing 4. In the renumbering the new number is bound first, then the document key,
            // then the old number, as the placeholders stand.
            for (const char* t : {"NOTAI3", "Notai"})
                executa(b, "qrAux",
                        QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + OndeDocumentoNota + QStringLiteral(" AND Num_Item = ?"),
                        chave + QVariantList{numero});
            // One row at a time, upwards: each new number is free.
            for (int n : seguintes)
                for (const char* t : {"Notai", "NOTAI3"})
                    executa(b, "qrAux",
                            QStringLiteral("UPDATE %1 SET Num_Item = ?").arg(QLatin1String(t)) + OndeDocumentoNota +
                                QStringLiteral(" AND Num_Item = ?"),
                            QVariantList{n - 1} + chave + QVariantList{n});
        }
        // `marco` runs inside the try, so an exception derived from std::exception thrown from it
        // takes the same way out as a failed write.
        if (marco)
            marco("item");
        // Runs after the row was changed and on the same `tr`, so the balance is worked out with
        // the item already cancelled.
        if (saldoPorItem())
            AtualizaSaldosEstoque(tr, {chaveSaldo(item, v)});
        if (marco)
            marco("confirma");
        // The release is handed over while the transaction is still open, then the inner
        // transaction commits, then the chain around it. On the coupon the chain was closed
        // earlier, so the last call does nothing.
        travas.confirma();
        tr.confirma();
        travas.fechaCadeia();
    } catch (const std::exception& e) {
        travas.desfaz();
        dialogos().erro(QString::fromUtf8(e.what()));
        return ItemCancelado::Recusado;
    }
    return ItemCancelado::Cancelado;
}

std::optional<std::pair<int, QString>> MostraCancelamentoItem()
{
    CampoValores numero;
    numero.nome = QStringLiteral("Edit1");
    numero.rotulo = QStringLiteral("Numero do Item");
    numero.maximo = 3;
    CampoValores observacao;
    observacao.nome = QStringLiteral("Edit2");
    observacao.rotulo = QStringLiteral("Observacao");
    // Esc cancels; Enter goes from the number to the observation to OK.
    DialogoValores d(QStringLiteral("TfoCancelamentoItem"), QStringLiteral("Cancelamento do Item"), {numero, observacao});
    d.focoInicial = numero.nome;
    // Accepts a whole number above zero after trimming: " 12 " passes, while an empty field, "0",
    // "-1" and "abc" fail. Both callbacks below share it.
    auto valido = [](const DialogoValores& x) {
        bool ok = false;
        const int n = x.valor(QStringLiteral("Edit1")).trimmed().toInt(&ok);
        return ok && n > 0;
    };
    d.aoSair = [valido](DialogoValores& x, const QString& campo) {
        if (campo != QLatin1String("Edit1") || valido(x))
            return true;
        dialogos().mostra(QString::fromUtf8("Número do item inválido"));
        return false;
    };
    // The number is tested again on confirming, and the field name returned points to the entry to
    // correct. The toInt at the end can therefore go unchecked.
    d.aoConfirmar = [valido](DialogoValores& x) -> std::optional<QString> {
        if (valido(x))
            return std::nullopt;
        dialogos().mostra(QString::fromUtf8("Número do item inválido"));
        return QStringLiteral("Edit1");
    };
    if (!d.mostra())
        return std::nullopt;
    return std::make_pair(d.valor(QStringLiteral("Edit1")).trimmed().toInt(), d.valor(QStringLiteral("Edit2")));
}

void BtnCancelarItemClick(ItensFrenteCaixa& itens, TelaItensCaixa& tela,
                          const std::function<std::optional<std::pair<int, QString>>()>& dialogo)
{
    const std::optional<std::pair<int, QString>> r = dialogo ? dialogo() : MostraCancelamentoItem();
    // Only an item from a service order leaves the screen as it was. A closed dialog, a missing
    // item, a refusal and a success all go on to a new line and the reference field.
    if (r && CancelaItemVenda(itens.venda(), r->first, r->second) == ItemCancelado::ItemDeOs)
        return;
    itens.NovoItemVenda();
    tela.foca(QStringLiteral("edReferencia"));
}

// The branch is taken from the context at the time of the call; the other fields are the item
// screen's own.
VendaCaixa ItensFrenteCaixa::venda() const { return {contexto().FilialAtual, numero_, tipoNota_, cliente_, entrada_}; }

// Works in three stages: read everything the sale owns, lock it together with the branch's counter
// row, then delete from the dependents up to the header in one transaction. The printer comes last
// because its cancel is not part of that transaction.
bool CancelaVendaCaixa(const VendaCaixa& v, const std::function<void(const char*)>& marco)
{
    Contexto& ctx = contexto();
    const int inst = ctx.FatModNf;
    const bool cup = ctx.ModoFaturamento == QLatin1String("CUP");
    Banco& b = bancoEmpresa();
    registraTabelasMovPed();
    for (const char* t : {"Notas", "Notai", "NOTAS3", "NOTAI3", "Duplicat", "Baixadpl"})
        b.garanteTabela(QString::fromLatin1(t));
    const QDate entrada = v.entrada;
    const QVariant data = b.paraMotor(entrada, TipoCampo::Date);

    // What the sale holds, read before any lock.
    const std::vector<ItemVenda> itens = leItens(b, v, v.tipoNota);
    const ChaveDocumento doc = documento(v, v.tipoNota), mao = documento(v, 2);
    // The labour companion is recognised by its header, the same key under type 2. Without that
    // header its items are neither read, locked nor deleted.
    const bool temMaoDeObra =
        b.escalar(QStringLiteral("SELECT 1 FROM Notas") + OndeDocumentoNota, chaveVenda(b, v, 2)).isValid();
    const std::vector<ItemVenda> itensMao = temMaoDeObra ? leItens(b, v, 2) : std::vector<ItemVenda>();
    // The numbers are needed twice: for the lock keys, and to delete the settlements, which are
    // matched by receivable and not by note.
    QStringList duplicatas;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT DUPLICATA FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND "
                                  "DATA_ENT = ? AND Nota = ?"),
                   {v.filial, v.codClifor, data, v.numNota}, [&](const LinhaConsulta& l) { duplicatas << l.texto(0); });
    // A set, so an order billed over several items is locked and updated once: items from orders
    // 12, 7 and 12 give 7 and 12.
    std::set<int> ordens;
    for (const ItemVenda& i : itens)
        if (i.numOS != 0)
            ordens.insert(i.numOS);
    const bool temOrdens = !ordens.empty() && b.existeTabela(QStringLiteral("OrcaOfic"));
    const std::vector<VinculoBenef> vinculos = leVinculos(b, v);
    // Summed now because the rows will be gone when the coupon is decided on. Only the sale's own
    // items count, not the labour companion's; 50 and 35 give 85, and a sum equal to zero as money
    // leaves the printer alone.
    double total = 0;
    for (const ItemVenda& i : itens)
        total += i.total;

    // Every lock first.
    RegistrosTravados registros{{QStringLiteral("Notas"), textoCabecalhoNota(doc)}};
    for (const ItemVenda& i : itens)
        registros.append({QStringLiteral("Notai"), doc.textoItem(i.numItem)});
    for (const QString& d : duplicatas)
        registros.append({QStringLiteral("Duplicat"), QStringList{QString::number(v.filial), QStringLiteral("0"),
                                                                  QString::number(v.codClifor), d.trimmed(),
                                                                  entrada.toString(Qt::ISODate)}
                                                          .join(QLatin1Char('|'))});
    if (temOrdens)
        for (int os : ordens)
            registros.append({QStringLiteral("OrcaOfic"), QStringLiteral("%1|Osv|%2").arg(v.filial).arg(os)});
    for (const VinculoBenef& x : vinculos)
        registros.append({QStringLiteral("BENEF"), x.texto(v.filial)});
    if (temMaoDeObra) {
        registros.append({QStringLiteral("Notas"), textoCabecalhoNota(mao)});
        for (const ItemVenda& i : itensMao)
            registros.append({QStringLiteral("Notai"), mao.textoItem(i.numItem)});
    }
    Travas travas(b);
    if (!travas.toma(registros)) {
        dialogos().avisa(QString::fromUtf8("A venda não foi cancelada; nada foi alterado."));
        return false;
    }
    // The branch row for the number given back: 51 always, the others
    // outside the coupon.
    Table& fil = DMFilial().TFilial;
    // Name of the counter field that gets the number back. It stays empty on the coupon outside
    // installation 51, and then the branch row is not touched.
    QString contador;
    if (inst == 51)
        contador = QStringLiteral("UltimaNota");
    else if (!cup)
        contador = numeracaoNota().TipoNumeracaoNota != 0 ? QStringLiteral("UltimCupom") : QStringLiteral("UltimaNota");
    bool travouFilial = false;
    if (!contador.isEmpty() && fil.Active()) {
        // A row someone already has in edit is left to them, and the number is then not given
        // back. Otherwise it is reread first, so the counter compared later is the current one.
        if (fil.State() != dsEdit) {
            fil.Refresh();
            try {
                if (travas.emCadeia()) {
                    fil.Edit();
                    travouFilial = true;
                }
            } catch (const std::exception&) {
            }
            // Reached when there is no chain or the edit inside it failed. The chain is closed
            // before waiting for the row, up to EsperaNumeracaoMs. If that fails too, the cancel
            // goes on without returning the number.
            if (!travouFilial) {
                travas.fechaCadeia();
                travouFilial = TravaRegistro(fil, EsperaNumeracaoMs);
            }
        }
    }
    // Touches the branch row only if this function locked it, so an edit that was already open
    // elsewhere is not cancelled.
    auto restauraFilial = [&] {
        if (travouFilial && fil.State() == dsEdit)
            fil.Cancel();
        if (travouFilial)
            fil.Refresh();
    };

    try {
        Transacao tr(b);
        // 1: the receivables' settlements, then the receivables.
        for (const QString& d : duplicatas)
            executa(b, "qrAux2",
                    QStringLiteral("DELETE FROM Baixadpl WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND DUPLICATA = ? "
                                   "AND DATA_ENT = ?"),
                    {v.filial, v.codClifor, d, data});
        executa(b, "qrAux",
                QStringLiteral("DELETE FROM Duplicat WHERE Filial = ? AND SISTEMA = '0' AND Cod_Clifor = ? AND DATA_ENT = ? AND "
                               "Nota = ?"),
                {v.filial, v.codClifor, data, v.numNota});
        if (marco)
            marco("duplicatas");
        // 2: the card forecasts (51) and the cheques typed at the closing (132, 277).
        if (inst == 51 && b.existeTabela(QStringLiteral("PrevCartaoCredito")))
            executa(b, "qrAux",
                    QStringLiteral("DELETE FROM PrevCartaoCredito WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                   "Cod_Clifor = ? AND Dt_Entrada = ? AND Loja = ?"),
                    chaveVenda(b, v, v.tipoNota) + QVariantList{ctx.LojaAtual});
        // Cheques are matched by branch, client and note number only; the type and date used for
        // the other tables are not part of this condition.
        if (em({132, 277}, inst) && b.existeTabela(QStringLiteral("Cheque")))
            executa(b, "qrAux",
                    QStringLiteral("DELETE FROM Cheque WHERE Filial = ? AND Sistema = '0' AND Cod_Clifor = ? AND Num_Nota = ?"),
                    {v.filial, v.codClifor, v.numNota});
        // 3: the service orders back to "E", the processing links, the items.
        if (temOrdens)
            for (int os : ordens)
                executa(b, "qrAux",
                        QStringLiteral("UPDATE OrcaOfic SET Situacao = 'E' WHERE Filial = ? AND Tipo = 'Osv' AND Codigo = ?"),
                        {v.filial, os});
        desfazVinculos(b, v, vinculos);
        // The balance keys come from the lists read at the start, before the deletes, and include
        // the labour companion's items.
        std::vector<ChaveSaldo> saldos;
        for (const ItemVenda& i : itens)
            saldos.push_back(chaveSaldo(i, v));
        for (const ItemVenda& i : itensMao)
            saldos.push_back(chaveSaldo(i, v));
        // One list of types drives both the item and the header deletes: {1, 2} for a sale of type
        // 1 with a labour companion, {1} without.
        const QList<int> tipos = temMaoDeObra ? QList<int>{v.tipoNota, 2} : QList<int>{v.tipoNota};
        for (int tipo : tipos)
            for (const char* t : {"NOTAI3", "Notai"})
                executa(b, "qrAux", QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + OndeDocumentoNota,
                        chaveVenda(b, v, tipo));
        if (marco)
            marco("itens");
        if (saldoPorItem() && !saldos.empty())
            AtualizaSaldosEstoque(tr, saldos);
        // 4: the number, while the counter still holds it.
        if (travouFilial) {
            // Runs only on a row this function locked, and before the commit, so an exception here
            // still reaches the catch and abandons the deletes.
            DevolveNumeroNota(fil, contador, v.numNota);
            fil.Post();
        }
        // 5-6: the header and the labour companion.
        for (int tipo : tipos)
            for (const char* t : {"NOTAS3", "Notas"})
                executa(b, "qrAux", QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + OndeDocumentoNota,
                        chaveVenda(b, v, tipo));
        if (marco)
            marco("cabecalho");
        travas.confirma();
        tr.confirma();
        travas.fechaCadeia();
    } catch (const std::exception& e) {
        // The chain is dropped before the branch row is restored, so the refresh does not read it
        // from inside the abandoned chain.
        travas.desfaz();
        restauraFilial();
        dialogos().erro(QString::fromUtf8("A venda não foi cancelada; nada foi alterado.\r") + QString::fromUtf8(e.what()));
        return false;
    }
    // Brings the branch row in memory up to date with what was committed.
    if (travouFilial)
        fil.Refresh();
    // 7: the open coupon, once the tables are clean; a refusal is shown and
    // the next closing of open documents takes it.
    if (cup && Moeda::deDouble(total) != Moeda())
        CancelaCupomVendaEcf(ctx.ModeloEcf, bibliotecasEcf());
    // The answer is about the tables, which are already committed, so it is true whatever the
    // printer replied.
    return true;
}

} // namespace krav
