// The invoice item save: the gate every item passes before it reaches the
// table. Its checks, questions and dialogs come first and write nothing of
// the item; the writes (order item, the item with its extension row, the
// header's second seller, the product's last sale) then go in one
// transaction that asks nothing, with every lock taken before it.

#include "invoicing/itens/gravacao_item.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/itens/itens_nota.h"
#include "invoicing/cupom/cupom_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/itens/pendentes_item.h"
#include "products/saldo_estoque.h"
#include "services/auxiliares.h"
#include "services/falha_gravacao.h"
#include "services/registro.h"

#include <vector>

namespace krav {

// ---- rules on plain values --------------------------------------------------------

QString tipoPrecoItem(Moeda preco, const QList<Moeda>& lista2a6)
{
    // The later match wins. With LISTA2 = 10 and LISTA3 = 12, a price of 11 gives "C", a price of
    // 12 is first "C" and then "B", and a price of 9 that equals none of the lists stays "*".
    QString tipo = QStringLiteral("*");
    if (!lista2a6.isEmpty() && preco >= lista2a6[0])
        tipo = QStringLiteral("C");
    static const char* const letras[] = {"B", "A", "a", "Q"};
    for (int k = 1; k < lista2a6.size() && k <= 4; ++k)
        if (preco == lista2a6[k])
            tipo = QString::fromLatin1(letras[k - 1]);
    return tipo;
}

QStringList precosDoItem(const QList<double>& lista3a10)
{
    // The caption comes first and zero prices are skipped, so a position in the result does not
    // tell which price list it came from.
    QStringList r{QStringLiteral("PREÇO UNIT.")};
    for (double v : lista3a10)
        if (v != 0)
            r << Format(QStringLiteral("%5.2f"), {v});
    return r;
}

std::optional<double> quantidadePorPeso(const QString& unidade, const QString& tamanho, double peso, double pecas)
{
    // Turns pieces into the quantity of the item's unit. Size "15", weight 0.5 and 10 pieces give
    // 0.5 * 0.15 * 2 * 10 = 1.5 for PRS, 108 for GZS (times 144) and 0.75 for PCS. An empty result
    // means that one of these units came without a size.
    const QString u = unidade.trimmed().toUpper();
    const bool porTamanho = u == QLatin1String("PRS") || u == QLatin1String("GZS") || u == QLatin1String("PCS");
    if (porTamanho) {
        if (tamanho.trimmed().isEmpty())
            return std::nullopt;
        // The whole part of the size, read as a number, in hundredths.
        QString digitos;
        for (QChar c : tamanho.trimmed()) {
            if (!c.isDigit())
                break;
            digitos += c;
        }
        // Only the leading digits count: "12x30" reads as 12, and a size that starts with a letter
        // reads as 0.
        const double s = digitos.toDouble() / 100.0;
        if (u == QLatin1String("PRS"))
            return peso * s * 2 * pecas;
        if (u == QLatin1String("GZS"))
            return peso * s * 144 * pecas;
        return peso * s * pecas;
    }
    // A quantity in KG is already a weight and is returned unchanged.
    if (u == QLatin1String("KG"))
        return pecas;
    return peso * pecas;
}

int limiteItensNota(int limite, int fat, bool cupom, int natOper, const QString& complNatOp, int tipoNota)
{
    // The tests run in order and a later one overrides an earlier one. A coupon comes last, so it
    // ends at 999 even for tipoNota 3, which had just set 9999.
    if (fat == 122 && (natOper == 5902 || natOper == 5925 || natOper == 5903))
        limite = 999;
    if (fat == 176 && tipoNota == 3)
        limite = 9999;
    if (fat == 144 && complNatOp == QLatin1String("D"))
        limite = 9999;
    if (tipoNota == 3)
        limite = 9999;
    if (cupom)
        limite = 999;
    return limite;
}

int depositoDoHistorico(int fat, int estHist)
{
    // Histories 51, 52 and 53 give deposits 1, 2 and 3. The 0 means "no rule", and the caller then
    // leaves the item's deposit as it is.
    if (fat == 176 && estHist >= 51 && estHist <= 53)
        return estHist - 50;
    return 0;
}

// ---- the save -----------------------------------------------------------------------

namespace {

Field& fil(const char* nome) { return DMFilial().TFilial.FieldByName(QString::fromLatin1(nome)); }

Moeda moeda(Field& f) { return Moeda::deDouble(f.AsFloat()); }

/// A cursor's state and values, so a rolled-back chain can give the user
/// back the row he was typing.
struct Retrato {
    DataSetState estado = dsBrowse;
    std::vector<QVariant> valores;
};

Retrato retrata(DataSet& ds)
{
    Retrato r{ds.State(), {}};
    // A calculated field gets an empty placeholder, so that positions in valores keep matching the
    // field indexes when restaura reads them back.
    for (int k = 0; k < ds.FieldCount(); ++k)
        r.valores.push_back(ds.Fields(k).Calculated() ? QVariant() : ds.Fields(k).Value());
    return r;
}

void restaura(DataSet& ds, const Retrato& r)
{
    // A cursor that was only browsing had nothing typed, so it is left where it is.
    if (r.estado != dsEdit && r.estado != dsInsert)
        return;
    if (ds.emEdicao())
        ds.Cancel();
    // An insert is opened as a new row again. An edit first refreshes, so that the typed values go
    // on top of the row as stored now.
    if (r.estado == dsInsert) {
        ds.Append();
    } else {
        ds.Refresh();
        ds.Edit();
    }
    for (int k = 0; k < ds.FieldCount(); ++k)
        if (!ds.Fields(k).Calculated())
            ds.Fields(k).SetValue(r.valores[size_t(k)]);
}

/// The cursor as the database has it after a rollback.
void rele(DataSet& ds)
{
    // The open edit is dropped first, so that the refresh shows the stored row and not the values
    // of the failed chain.
    if (ds.emEdicao())
        ds.Cancel();
    if (ds.Active())
        ds.Refresh();
}

// FatModNf values whose stock is checked even when the branch does not set BloqSldNeg.
const QList<int> kPrimeiraRegraEstoque = {10, 121, 126};
// FatModNf values that open the item's observations during the save.
const QList<int> kObservacoesItem = {161, 65, 111, 173};
// FatModNf values that never spread an item over sizes, even when the product has a grid.
const QList<int> kSemGrade = {172, 222, 132, 277};
// FatModNf values for which an exceeded credit limit is shown but does not stop the save.
const QList<int> kCreditoSegue = {86, 129, 239};

} // namespace

// Runs the checks, then the write chain, then the totals. A false from the checks leaves the item
// as it stands. A true still has to be read together with OperacaoLiberada, which the size grid or
// the coupon tax code may have switched off.
void MovFaturaLogica::ItensBotaoOKClick(OrigemItem origem)
{
    if (!passosAntesDaGravacao(origem))
        return;
    if (!OperacaoLiberada) {
        // Neither posted nor counted. An item still open stays on the
        // panel for correction; it reaches the table only when saved again.
        if (dm_.TNotai.emEdicao()) {
            MostraTotaisNota();
            return;
        }
        depoisDaGravacao(origem, false);
        return;
    }
    bool postado = false;
    // False covers a refused lock, a failed write and the partial-order dialog, which goes on with
    // the open item. In these cases totals and credit stay untouched.
    if (!gravaCadeiaItem(origem, postado))
        return;
    depoisDaGravacao(origem, postado);
}

// The order of the steps matters: deposit, unit and quantity are settled before credit and stock
// are measured with them, and the size grid comes near the end because it replaces the open item.
// False stops the save.
bool MovFaturaLogica::passosAntesDaGravacao(OrigemItem origem)
{
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    Table& notas = dm_.TNotas;
    Table& itens = dm_.TNotai;
    Table& produtos = dm_.TEstProma;
    auto i = [&](const char* nome) -> Field& { return itens.FieldByName(QString::fromLatin1(nome)); };
    auto p = [&](const char* nome) -> Field& { return produtos.FieldByName(QString::fromLatin1(nome)); };
    auto n = [&](const char* nome) -> Field& { return notas.FieldByName(QString::fromLatin1(nome)); };
    if (!itens.emEdicao())
        return false;
    if (!produtos.Active())
        produtos.Open();
    // The p() reads below, and those of the write chain, come from the product cursor, so it must
    // stand on the item's own product first.
    if (produtos.IsEmpty() || p("Cod_Reduz").AsInteger() != i("Cod_Reduz").AsInteger())
        produtos.Locate(QStringLiteral("Filial;Cod_Reduz"), {i("Filial").Value(), i("Cod_Reduz").Value()});
    const bool importacao = n("Nat_Oper").AsString().startsWith(QLatin1Char('3'));

    // 1. registry data of the product
    if (tela_.unidadeItem().trimmed().isEmpty()) {
        dialogos().mostra(QStringLiteral("Unidade Padrão em branco..."));
        return false;
    }
    if (p("CONVERSAO").AsFloat() == 0) {
        dialogos().avisa(QStringLiteral("Este produto está com campo CONVERSÃO em branco, será corrigido para 1 automaticamente..."));
        // The correction is a convenience: when the lock is refused the save goes on, and the
        // write chain uses 1 by itself. A failed post is cancelled so that the product is not left
        // in edit.
        if (TravaRegistro(produtos)) {
            p("CONVERSAO").SetAsFloat(1);
            if (!GravaRegistro(produtos))
                produtos.Cancel();
        }
    }
    if (p("SIT_TRIBUT").AsString().trimmed().isEmpty()) {
        dialogos().mostra(QStringLiteral("Este produto está com campo ORIGEM em branco, favor corrigir o cadastro deste produto "
                                         "antes de prosseguir..."));
        return false;
    }
    // 2. export
    if (i("Nat_Oper").AsString().startsWith(QLatin1Char('7')) && i("SIT_TRIBUT").AsString().mid(1, 2) != QLatin1String("41") &&
        !fil("Simples").AsBoolean())
        dialogos().informa(QStringLiteral("Para EXPORTAÇÂO a CST do Item deve ser 041. Para isto o campo ICMS da Cfop deve ser "
                                          "preenchido com \"N\" de Não tributado!"));
    // 3. bases, quantity, price
    if (moeda(i("BT_ICMS")) + moeda(i("BI_ICMS")) + moeda(i("BO_ICMS")) == Moeda()) {
        dialogos().mostra(QStringLiteral("Soma das 3 bases de icms igual a zero : verifique"));
        tela_.focaQuantidadeItem();
        return false;
    }
    // Written as a negated comparison, so negative quantities are refused along with zero.
    if (!(i("QUANTIDADE").AsFloat() > 0)) {
        dialogos().mostra(QStringLiteral("Quantidade não pode ser zerada"));
        return false;
    }
    if (!(i("PRECO_UNIT").AsFloat() > 0)) {
        dialogos().mostra(QStringLiteral("Preço Unitário não pode ser zerado"));
        return false;
    }
    // 4. NCM: pointed out only
    const QString ncm = tela_.ncmItem().trimmed();
    // An NCM of "99" passes without its length being tested; others need 8 characters. Neither
    // message stops the save.
    if (ncm.isEmpty())
        dialogos().avisa(QStringLiteral("Produto sem NCM, isto impede a validação e autenticidade da NF-e!!!"));
    else if (ncm != QLatin1String("99") && ncm.size() != 8)
        dialogos().avisa(QStringLiteral("Ncm Inválido, verifique!"));
    // 5. import origin
    if (importacao) {
        const QString origem = p("SIT_TRIBUT").AsString().trimmed();
        if (origem.isEmpty() || origem == QLatin1String("0")) {
            dialogos().erro(QStringLiteral("Verfique o cadastro do item : \n\nProduto em nota de importação deve ter o campo "
                                           "origem marcado como IMPORTADO!"));
            return false;
        }
        // Only a new item has its taxes calculated again here; an altered one keeps the values on
        // the panel.
        if (ModoEdicaoItem == QLatin1String("I"))
            calculaImpostosItem();
    }
    // 6. deposit by stock history
    if (const int d = depositoDoHistorico(fat, int(n("Est_Hist").AsInteger())))
        i("Cod_Deposi").SetAsInteger(d);
    // 7. defaults of the next item
    UltimoTipoDesconto = i("DESCIT_PV").AsString() == QLatin1String("V") ? QStringLiteral("V") : QStringLiteral("P");
    UltimoValorDesconto = moeda(i("VLR_DESCIT"));
    UltimaComissao = i("Per_Comis1").AsFloat();
    // Switched on again for each attempt, since an earlier one may have ended with a refused grid
    // or tax code. Steps 15 and 16 can still switch it off.
    OperacaoLiberada = true;
    // 8. printed lines with the product's observations
    if (fat == 158) {
        // The product's observations take printed lines, so they count towards the limit. With a
        // limit of 20, 18 lines used and 3 more wanted, the item is refused and the count goes
        // back to 18.
        const int obs = linhasObservacaoProduto(notas.banco(), int(i("Filial").AsInteger()), int(i("Cod_Reduz").AsInteger()));
        LinhasNota += obs;
        if (MaxItensNota < LinhasNota) {
            dialogos().mostra(QStringLiteral("Nº máximo de itens da Nota Fiscal ultrapassado"));
            LinhasNota -= obs;
            return false;
        }
    }
    // 9. description, unit, quantity by weight
    if (!ItensDePedido)
        i("DESCR_PROD").SetAsString(tela_.descricaoItem());
    if (fat == 172) {
        if (i("ComplNatOp").AsString() != QLatin1String("D"))
            i("Unid_Pad").SetAsString(tela_.unidadeItem());
        // The piece count is put in Quantidade2 before QUANTIDADE is overwritten with the quantity
        // by weight, and the taxes are then calculated on the new quantity.
        const double pecas = i("QUANTIDADE").AsFloat();
        i("Quantidade2").SetAsFloat(pecas);
        const std::optional<double> peso = quantidadePorPeso(i("Unid_Pad").AsString(), i("TAMANHO").AsString(), p("PESO").AsFloat(), pecas);
        if (!peso) {
            dialogos().mostra(QStringLiteral("O tamanho deve ser informado!"));
            return false;
        }
        i("QUANTIDADE").SetAsFloat(*peso);
        calculaImpostosItem();
    } else {
        i("Unid_Pad").SetAsString(tela_.unidadeItem());
    }
    // On a term sale a price of 100 becomes 103. The flag makes the step below recalculate the
    // taxes, which were based on the old price.
    if (fat == 103 && ProdutoEscolhido && n("APrazo").AsBoolean()) {
        i("PRECO_UNIT").SetAsFloat(i("PRECO_UNIT").AsFloat() * 1.03);
        RecalculaImpostosItem = true;
    }
    if (RecalculaImpostosItem) {
        calculaImpostosItem();
        RecalculaImpostosItem = false;
    }
    // 10. credit: an altered item counts only what it adds to its stored value
    Table& natureza = dm_.TNatuOper;
    // Only an operation that generates duplicates uses the client's credit, so others skip the
    // limit.
    const bool geraDupl = natureza.Active() && !natureza.IsEmpty() && natureza[QStringLiteral("GERA_DUPL")].AsString() == QLatin1String("S");
    if (fil("FatLimCred").AsString() == QLatin1String("S") && geraDupl) {
        const Moeda valor = moeda(i("BT_ICMS")) + moeda(i("BI_ICMS")) + moeda(i("BO_ICMS")) + moeda(i("VLR_IPI"));
        // With 1000 in use, of which this item's stored value is 200, changing the item to 250
        // gives 1050, not 1250. Only a limit below that total is reported; an equal one passes.
        const Moeda total = CreditoUtilizadoCliente + valor - (ModoEdicaoItem == QLatin1String("A") ? valorGuardadoItem_ : Moeda());
        Table cli(QStringLiteral("Clifor"), &notas.banco());
        cli.Open();
        if (cli.FindKey({ctx.FilialAtual, n("Cod_Clifor").Value()}) && moeda(cli[QStringLiteral("LIMITCRED")]) < total) {
            dialogos().mostra(QStringLiteral("LIMITE DE CREDITO ULTRAPASSADO"));
            if (!kCreditoSegue.contains(fat))
                return false;
        }
    }
    // 11, 12. stock
    Table& hist = dm_.THistEst;
    if (!hist.Active())
        hist.Open();
    // An unknown stock history counts as 0 and so skips both stock rules, which apply only above
    // 50.
    const int paramHist = hist.FindKey({n("Est_Hist").Value()}) ? int(hist[QStringLiteral("Param_Hist")].AsInteger()) : 0;
    const Moeda quantidade = moeda(i("QUANTIDADE"));
    // The balance is asked anew on each call for the item's month, product, size and deposit, so a
    // deposit set in step 6 is the one measured.
    auto saldo = [&] {
        return SaldoEstoque(dm_.TSldProd, i("ANO_MES").AsString(), int(i("Cod_Reduz").AsInteger()), i("TAMANHO").AsString(),
                            int(i("Cod_Deposi").AsInteger()));
    };
    auto semSaldo = [](Moeda b) { return QStringLiteral("Produto sem saldo: ") + Format(QStringLiteral("%12.2f"), {b}); };
    // The first rule depends on the module alone, the second on the branch's BloqSldNeg. In both,
    // a quantity equal to the balance passes.
    if (kPrimeiraRegraEstoque.contains(fat) && paramHist > 50) {
        const Moeda b = saldo();
        if (quantidade > b) {
            dialogos().mostra(semSaldo(b));
            if (!autorizaSenha(127))
                return false;
        }
    }
    if (fil("BloqSldNeg").AsString() == QLatin1String("S") && paramHist > 50) {
        // For module 8, products outside Nivel1 "01" get a made-up balance of quantity + 1 (6 for
        // a quantity of 5), so the test below cannot fail and no stock is read.
        const Moeda b = fat == 8 && p("Nivel1").AsString() != QLatin1String("01") ? quantidade + Moeda::deInteiro(1) : saldo();
        if (quantidade > b) {
            if (fat == 47)
                tela_.bipe();
            dialogos().mostra(semSaldo(b));
            // These two modules offer no password: the user is sent back to the quantity. The
            // others may go on with authorization 127.
            if (fat == 99 || fat == 136) {
                tela_.focaQuantidadeItem();
                return false;
            }
            if (!autorizaSenha(127))
                return false;
        }
    }
    // 13. observations
    if (kObservacoesItem.contains(fat)) {
        // A new item opens its observations at once; an altered one only when rows are already
        // stored under its key.
        bool abre = ModoEdicaoItem == QLatin1String("I");
        if (!abre) {
            // The table must exist before the count below can query it.
            notas.banco().garanteTabela(QStringLiteral("ObsNotai"));
            abre = notas.banco()
                       .escalar(QStringLiteral("SELECT COUNT(*) FROM ObsNotai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? "
                                               "AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?"),
                                {i("Filial").Value(), i("Num_Nota").Value(), i("Tipo_Nota").Value(), i("Cod_Clifor").Value(),
                                 notas.banco().paraMotor(QVariant(i("DT_ENTRADA").AsDate()), TipoCampo::Date), i("Num_Item").Value()})
                       .toInt() > 0;
        }
        if (abre)
            dialogosItem->observacoesItem();
    }
    // 14. import data
    const int natItem = int(i("Nat_Oper").AsInteger());
    // Decided by the item's own operation, unlike step 5, which looks at the header's.
    if (natItem >= 3000 && natItem <= 3999 && !tela_.naoSolicitaDadosImportacao() &&
        dialogos().confirma(QStringLiteral("Nota Fiscal de Importação. Deseja lançar os dados de importação do item para a Nota "
                                           "Eletrônica ?"),
                            Botao::Ok | Botao::Cancelar) == Botao::Ok)
        dadosImportacaoItem();
    // 15. size grid
    // (A template of the order picker takes its sizes from the order.)
    if (ModoEdicaoItem == QLatin1String("I") && p("GRADE").AsString() == QLatin1String("1") && !kSemGrade.contains(fat) &&
        origem != OrigemItem::PedidoParcial && !dialogosItem->gradeTamanhos())
        OperacaoLiberada = false;
    // 16. coupon tax code
    if (ctx.ModoFaturamento == QLatin1String("CUP") && !dialogosItem->codigoTributacaoCupom())
        OperacaoLiberada = false;
    // True even after a refused grid or tax code: the caller tells that case by OperacaoLiberada
    // and by whether the item is still open.
    return true;
}

// Prepares the item's import row and hands it to the dialog. A stored row is locked and reused, a
// missing one is started with the item's key. When the lock is refused the dialog does not open
// and the item save goes on.
void MovFaturaLogica::dadosImportacaoItem()
{
    Table& itens = dm_.TNotai;
    Table& notas = dm_.TNotas;
    Banco& b = notas.banco();
    auto i = [&](const char* nome) -> Field& { return itens.FieldByName(QString::fromLatin1(nome)); };
    Table imp(QStringLiteral("Nfe_notai_imp"), &b);
    imp.Open();
    const QVariantList chave{i("Filial").Value(), i("Num_Nota").Value(), i("Tipo_Nota").Value(), i("Cod_Clifor").Value(),
                             i("DT_ENTRADA").Value(), i("Num_Item").Value(), i("Cod_Reduz").Value()};
    if (imp.FindKey(chave)) {
        if (!TravaRegistro(imp))
            return;
    } else {
        imp.Append();
        // Must list the fields in the same order as chave above, because the loop pairs them by
        // position.
        const char* campos[] = {"Filial", "Num_nota", "Tipo_nota", "Cod_clifor", "Dt_entrada", "Num_item", "Cod_reduz"};
        for (size_t k = 0; k < std::size(campos); ++k)
            imp[QString::fromLatin1(campos[k])].SetValue(chave[qsizetype(k)]);
    }
    // Only an empty number is taken from the header, so one entered earlier for this item is kept.
    if (imp[QStringLiteral("Ndi")].AsString().trimmed().isEmpty())
        imp[QStringLiteral("Ndi")].SetAsString(FiltraDigitos(notas[QStringLiteral("Resiscomex")].AsString()));
    Table n3(QStringLiteral("NOTAS3"), &b);
    n3.Open();
    if (n3.FindKey({notas[QStringLiteral("Filial")].Value(), notas[QStringLiteral("Num_Nota")].Value(),
                    notas[QStringLiteral("Tipo_Nota")].Value(), notas[QStringLiteral("Cod_Clifor")].Value(),
                    notas[QStringLiteral("DT_ENTRADA")].Value()})) {
        // Unlike the number, a valid date replaces both dates of the row each time, before the
        // dialog shows them.
        const QDate di = n3[QStringLiteral("DataDI")].AsDate();
        if (di.isValid()) {
            imp[QStringLiteral("Ddi")].SetAsDate(di);
            imp[QStringLiteral("Ddesemb")].SetAsDate(di);
        }
    }
    dialogosItem->dadosImportacaoItem(imp);
    // Drops whatever the dialog left open, so neither an edit nor its lock outlives this method.
    imp.Cancel();
}

// Finishes the item's values, takes the locks and writes in one transaction. True lets the caller
// go on to the totals, with postado telling whether the item was stored; it is false there when
// the cubic-metre dialog was declined. False means nothing more to do: a refusal, a failure, or an
// item handed back to the partial-order dialog.
bool MovFaturaLogica::gravaCadeiaItem(OrigemItem origem, bool& postado)
{
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    Table& notas = dm_.TNotas;
    Table& itens = dm_.TNotai;
    Table& ext = dm_.TNotai_3;
    Table& produtos = dm_.TEstProma;
    Banco& b = notas.banco();
    auto i = [&](const char* nome) -> Field& { return itens.FieldByName(QString::fromLatin1(nome)); };
    auto p = [&](const char* nome) -> Field& { return produtos.FieldByName(QString::fromLatin1(nome)); };

    // 18. cost, commission, fiscal printer
    custoItemNota();
    i("Per_Comis2").SetValue(p("PER_COMIS1").Value());
    if (ctx.ModoFaturamento == QLatin1String("CUP") && !dialogosItem->registraItemCupom())
        return false;
    // The printer holds the item now: a save that does not go through takes
    // it back there.
    ItemNaImpressora naImpressora(ctx.ModoFaturamento == QLatin1String("CUP"));
    // 19. price kind
    QList<Moeda> listas;
    // Starts at LISTA2, so that index 0 is the price tipoPrecoItem compares with >= and the next
    // four are its exact matches.
    for (int k = 2; k <= 6; ++k)
        listas << moeda(p(QStringLiteral("LISTA%1").arg(k).toLatin1().constData()));
    i("TipoPreco").SetAsString(tipoPrecoItem(moeda(i("PRECO_UNIT")), listas));
    // 20. cubic metres
    if (fil("UsaMetrCub").AsString() == QLatin1String("S")) {
        // The last dimensions used are offered as a start, so a run of equal pieces need not be
        // typed again; the dialog may change them before they are remembered below.
        if (p("UNID_PAD").AsString().trimmed().toUpper() == QLatin1String("M3")) {
            i("LARGURA").SetAsFloat(UltimasDimensoes.largura);
            i("ALTURA").SetAsFloat(UltimasDimensoes.altura);
            i("COMPRIMENT").SetAsFloat(UltimasDimensoes.comprimento);
            if (!dialogosItem->metragemCubica()) {
                // A new item is dropped; an altered one keeps what is stored.
                try {
                    ext.Cancel();
                } catch (...) {
                }
                itens.Cancel();
                if (ModoEdicaoItem == QLatin1String("I"))
                    pendentesItem().limpa(&b);
                // Declining is no failure: with true and postado false the caller still refreshes
                // the totals but adds nothing to the credit in use.
                postado = false;
                return true;
            }
        }
        UltimasDimensoes = {i("LARGURA").AsFloat(), i("ALTURA").AsFloat(), i("COMPRIMENT").AsFloat()};
        if (fat == 136)
            calculaImpostosItem();
        // The order decides the unit: UNID_DIPI replaces it when filled, then a length of 1
        // overrides that with "M", or with the product's own unit when width and height are 1 as
        // well.
        if (!p("UNID_DIPI").AsString().trimmed().isEmpty())
            i("Unid_Pad").SetAsString(p("UNID_DIPI").AsString());
        if (i("COMPRIMENT").AsFloat() == 1)
            i("Unid_Pad").SetAsString(i("LARGURA").AsFloat() == 1 && i("ALTURA").AsFloat() == 1 ? p("UNID_PAD").AsString()
                                                                                              : QStringLiteral("M"));
    }
    // 21. processing return
    if (fat == 179)
        dialogosItem->escolheBeneficiamento(false);
    else if (fat == 99)
        dialogosItem->escolheBeneficiamento(true);

    // 22 to 26: the locks (and their questions) first, then one chain.
    const Retrato itemAntes = retrata(itens);
    // Both snapshots are taken before the conversion factor is applied, so a failed save gives
    // back the quantity as typed and a second try does not multiply it twice.
    const Retrato extAntes = retrata(ext);
    double conversao = p("CONVERSAO").AsFloat();
    if (conversao == 0)
        conversao = 1; // the fix of step 1 may have been refused its lock
    // With a factor of 12, a typed 3 is stored as 36. Size rows waiting in the pending list were
    // built before this step, which is why the factor is also passed to their write.
    i("QUANTIDADE").SetAsFloat(i("QUANTIDADE").AsFloat() * conversao);

    // Gives the user back the item and its extension row as they were before the conversion; used
    // by the refused locks and by the rollback alike.
    auto desiste = [&] {
        restaura(itens, itemAntes);
        restaura(ext, extAntes);
    };

    std::unique_ptr<Table> pedido;
    if (fat == 178 && i("Ord_Compra").AsInteger() != 0) {
        pedido = std::make_unique<Table>(QStringLiteral("Pdcpi"), &b);
        pedido->Open();
        const QString sistema = i("Nat_Oper").AsInteger() > 5000 ? QStringLiteral("0") : QStringLiteral("1");
        // An order row that is not found or cannot be locked is left out of the chain, and the
        // item is saved without it.
        if (!pedido->FindKey({ctx.FilialAtual, sistema, i("Ord_Compra").Value(), i("Cod_Clifor").Value(), i("It_OrdComp").Value()}) ||
            !TravaRegistro(*pedido))
            pedido.reset();
    }
    // Only the OK button posts the item. From the partial-order dialog nothing but the order row
    // can be written, and the item stays open.
    const bool posta = origem == OrigemItem::Botao;
    const bool paraNoPedido = origem == OrigemItem::PedidoParcial;
    Table& hist = dm_.THistEst;
    // The last sale is recorded only when the item is being saved for good, its Parametro is above
    // 50 and its stock history asks for it with ATUCADPROD.
    const bool ultimaVenda = !paraNoPedido && i("Parametro").AsInteger() > 50 && hist.Active() && !hist.IsEmpty() &&
                             hist[QStringLiteral("ATUCADPROD")].AsString() == QLatin1String("S");
    // A product already in edit is not locked again. When the lock is refused, the order row
    // locked before it is released too, so that nothing stays held.
    if (ultimaVenda && !produtos.emEdicao() && !TravaRegistro(produtos)) {
        if (pedido)
            pedido->Cancel();
        desiste();
        return false;
    }
    // A header already in edit belongs to a save in progress: it receives the second seller below
    // but is not posted here.
    const bool travouCabecalho = posta && !notas.emEdicao();
    if (travouCabecalho && !TravaRegistro(notas)) {
        if (pedido)
            pedido->Cancel();
        if (ultimaVenda)
            produtos.Cancel();
        desiste();
        return false;
    }
    // The hidden partial-order dialog exists before any item is posted.
    if (!dialogosItem->pedidoParcialExiste())
        dialogosItem->criaPedidoParcial();

    // Kept now because posting the header reloads the items and moves the cursor away from this
    // one.
    const QVariant numItem = i("Num_Item").Value();
    // Taken after the last tax calculation; depoisDaGravacao adds it to the credit in use once the
    // item is stored.
    valorItemGravado_ = moeda(i("BT_ICMS")) + moeda(i("BI_ICMS")) + moeda(i("BO_ICMS")) + moeda(i("VLR_IPI"));
    // Points at the table about to be posted, so that the failure message can name it.
    DataSet* falhou = nullptr;
    try {
        Transacao tr(b);
        if (pedido) {
            falhou = pedido.get();
            Table& o = *pedido;
            const double qtd = i("QUANTIDADE").AsFloat();
            o[QStringLiteral("QUANTIDADE")].SetAsFloat(qtd);
            o[QStringLiteral("QT_ENTREGE")].SetAsFloat(o[QStringLiteral("QT_ENTREGE")].AsFloat() + qtd);
            // Comes after the other two because it is derived from the quantity and the delivered
            // total just written.
            o[QStringLiteral("Saldo")].SetAsFloat(o[QStringLiteral("QUANTIDADE")].AsFloat() -
                                                  (o[QStringLiteral("QT_ENTREGE")].AsFloat() + o[QStringLiteral("QT_CANCELA")].AsFloat()));
            o.Post();
        }
        if (!paraNoPedido) {
            if (posta) {
                // An import item of this module saved without a piece count takes its quantity,
                // already converted, as the count.
                if (fat == 121 && i("Nat_Oper").AsString().startsWith(QLatin1Char('3')) && i("QUANTIDADE").AsFloat() > 0 &&
                    i("QTD_PECAS").AsFloat() == 0)
                    i("QTD_PECAS").SetAsFloat(i("QUANTIDADE").AsFloat());
                // The extension row first: the item's post reloads it.
                if (ext.emEdicao()) {
                    falhou = &ext;
                    ext.Post();
                }
                falhou = &itens;
                itens.Post();
                // The rows its dialogs added while it was not yet stored.
                pendentesItem().grava(itens, conversao);
                // Extra writes plugged into the save run inside the same transaction: an exception
                // there undoes the item as well, and the message then names Notai.
                if (GravacaoNoItem)
                    GravacaoNoItem(tr);
                notas[QStringLiteral("Cod_Vend2")].SetValue(i("Cod_Vend2").Value());
                if (travouCabecalho) {
                    falhou = &notas;
                    notas.Post();
                }
            }
            // The sale's quantity is read after the conversion, so QTD_VEND is in the same measure
            // as the stored item.
            if (ultimaVenda) {
                falhou = &produtos;
                p("Cod_Ult_Cl").SetValue(i("Cod_Clifor").Value());
                p("Nr_Ult_Nf").SetValue(i("Num_Nota").Value());
                p("DATA_VEND").SetValue(i("DT_ENTRADA").Value());
                p("QTD_VEND").SetValue(i("QUANTIDADE").Value());
                p("PRECO_VEND").SetValue(i("PRECO_UNIT").Value());
                produtos.Post();
            }
        }
        tr.confirma();
        // Only after the commit may the printer keep the item; confirmed earlier, a failed commit
        // would leave it on the coupon without a stored row.
        naImpressora.confirma();
        // Cleared only after the commit, so that after a rollback the waiting rows are still there
        // for the next attempt.
        if (posta)
            pendentesItem().limpa();
        // The header's post reloaded its items: back to the one saved.
        if (travouCabecalho)
            itens.Locate(QStringLiteral("Num_Item"), numItem);
    } catch (const std::exception& e) {
        // Nothing of the chain stays: the order and product rows as stored,
        // the item back on the panel as it was typed.
        if (pedido)
            rele(*pedido);
        // Only the rows this save took for itself are reread; a header that was already in edit
        // keeps its open changes.
        if (ultimaVenda)
            rele(produtos);
        if (travouCabecalho)
            rele(notas);
        // The order row is the fallback, so it is also the name shown when the failure came before
        // a table was marked.
        const QString tabela = falhou == &itens ? QStringLiteral("Notai") : falhou == &ext ? QStringLiteral("NOTAI3")
                             : falhou == &produtos ? QStringLiteral("Estproma") : falhou == &notas ? QStringLiteral("Notas")
                                                                                                  : QStringLiteral("Pdcpi");
        // An error while restoring the panel must not hide the one that made the save fail, which
        // is reported next.
        try {
            desiste();
        } catch (const std::exception&) {
        }
        mostraFalhaGravacao(tabela, e);
        return false;
    }
    // 24: the partial-order dialog goes on with the open item.
    if (paraNoPedido)
        return false;
    postado = posta;
    return true;
}

// Brings the screen up to date after the save. Totals are shown even when nothing was posted,
// while the credit in use changes only for a stored item.
void MovFaturaLogica::depoisDaGravacao(OrigemItem origem, bool postado)
{
    MostraTotaisNota();
    Table& natureza = dm_.TNatuOper;
    const bool geraDupl = natureza.Active() && !natureza.IsEmpty() && natureza[QStringLiteral("GERA_DUPL")].AsString() == QLatin1String("S");
    // With 1000 in use, an item altered from 200 to 250 gives 1000 + 250 - 200 = 1050, the same
    // figure the credit check used.
    if (postado && geraDupl) {
        CreditoUtilizadoCliente += valorItemGravado_;
        // An altered item was counted once already: only the difference.
        if (ModoEdicaoItem == QLatin1String("A"))
            CreditoUtilizadoCliente -= valorGuardadoItem_;
    }
    // Puts back the product table's index when one was remembered; a null name means there is none
    // to restore.
    if (!indiceProduto_.isNull())
        TrocaIndiceTabela(dm_.TEstProma, indiceProduto_);
    if (origem == OrigemItem::Botao)
        tela_.abasDaListaItens();
}

} // namespace krav
