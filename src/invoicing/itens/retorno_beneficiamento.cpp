/*
 * Lists the remittance balances still open, puts the chosen row's balance and price into the item
 * being edited, and on confirmation writes the item together with its link to the origin. abre()
 * fills remessas_ and atual_, the state the other handlers index, and a changed row goes through
 * DBEdit23Change, whether it comes from the list, a reload or a barcode. btnGravaBenefClick works
 * on a copy of the row, locks the origin, rereads its balance and hands the link and balance
 * writes to MovFaturaLogica as GravacaoNoItem. Those writes therefore succeed or fail with the
 * item, and the method checks the table afterwards to learn the outcome.
 */
#include "invoicing/itens/retorno_beneficiamento.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/itens/exclusao_item.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/beneficiamento.h"
#include "products/saldo_estoque.h"
#include "services/registro.h"

#include <atomic>

namespace krav {

// Note 1234, item 5 gives "1234", six spaces, "5", two spaces. The true argument cuts longer
// numbers, so the key stays at 13 characters.
QString chaveRemessa(int numNota, int numItem)
{
    return QString::number(numNota).leftJustified(10, QLatin1Char(' '), true) +
           QString::number(numItem).leftJustified(3, QLatin1Char(' '), true);
}

std::vector<RemessaAberta> leRemessasAbertas(Banco& b, const FiltroRemessas& f)
{
    std::vector<RemessaAberta> r;
    // A product filter without a product lists nothing.
    if (f.porProduto && f.produto == 0)
        return r;
    for (const char* t : {"BENEF", "Notai", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));
    // The callback below reads the columns by position, so a column added or moved here must be
    // moved there too. Both joins are inner: an origin whose item or product row is gone is not
    // listed.
    QString sql = QStringLiteral(
        "SELECT B.Filial, B.OCodClifor, B.ONum_Nota, B.OTipo_Nota, B.OData_Ent, B.ONum_Item, B.Saldo, B.Saldo2, "
        "I.QUANTIDADE, I.PRECO_UNIT, I.DESCR_PROD, I.Unid_Pad, I.Quantidade2, I.LARGURA, I.Cod_Deposi, I.TAMANHO, "
        "E.Cod_Reduz, E.NOME1 FROM BENEF B JOIN Notai I ON I.Filial = B.Filial AND I.Num_Nota = B.ONum_Nota AND "
        "I.Tipo_Nota = B.OTipo_Nota AND I.Cod_Clifor = B.OCodClifor AND I.DT_ENTRADA = B.OData_Ent AND "
        "I.Num_Item = B.ONum_Item JOIN Estproma E ON E.Filial = I.Filial AND E.Cod_Reduz = I.Cod_Reduz WHERE B.Filial = ?");
    QVariantList valores{f.filial};
    if (f.porProduto) {
        // BENEF holds origin rows, with DNum_Nota null, and link rows that carry the return's
        // number; the null test keeps the links out of the list. The value appended next fills the
        // second placeholder, after the branch.
        sql += QStringLiteral(" AND B.DNum_Nota IS NULL AND B.Saldo > 0 AND E.Cod_Reduz = ? ORDER BY B.ONum_Nota, B.OCodClifor");
        valores << f.produto;
    } else {
        sql += QStringLiteral(" AND B.OCodClifor = ? AND B.DNum_Nota IS NULL AND B.Saldo > 0 ORDER BY B.ONum_Nota");
        valores << f.cliente;
    }
    ConsultaLinhas(b, sql, valores, [&](const LinhaConsulta& l) {
        RemessaAberta a;
        int c = 0;
        a.filial = int(l.inteiro(c++));
        a.oCodClifor = int(l.inteiro(c++));
        a.oNumNota = int(l.inteiro(c++));
        a.oTipoNota = int(l.inteiro(c++));
        a.oDataEnt = l.data(c++);
        a.oNumItem = int(l.inteiro(c++));
        a.saldo = l.moeda(c++);
        a.saldo2 = l.moeda(c++);
        a.quantidade = l.moeda(c++);
        a.precoUnit = l.moeda(c++);
        a.descrProd = l.texto(c++);
        a.unidPad = l.texto(c++);
        a.quantidade2 = l.moeda(c++);
        a.largura = l.moeda(c++);
        a.codDeposi = int(l.inteiro(c++));
        a.tamanho = l.texto(c++);
        a.codReduz = int(l.inteiro(c++));
        a.nome1 = l.texto(c++);
        a.chave = chaveRemessa(a.oNumNota, a.oNumItem);
        r.push_back(std::move(a));
    });
    return r;
}

// Example: 001234 1 000056 15032024 002 000000, without the spaces, is note 1234, type 1, client
// 56, 15 March 2024, item 2. The last six digits are required by the length test but not read.
std::optional<OrigemCodigoBarras> leCodigoBarrasOrigem(const QString& codigo)
{
    if (codigo.size() != 30)
        return {};
    // Compared with the plain digits 0 to 9, so that the toInt calls below cannot fail and quietly
    // yield 0 on a letter or sign.
    for (QChar c : codigo)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    OrigemCodigoBarras o;
    o.numNota = codigo.mid(0, 6).toInt();
    o.tipoNota = codigo.mid(6, 1).toInt();
    o.cliente = codigo.mid(7, 6).toInt();
    // QDate takes year, month, day while the code carries day first, hence the slices in reverse
    // order. A date such as 31 February comes out invalid and is refused below.
    o.entrada = QDate(codigo.mid(17, 4).toInt(), codigo.mid(15, 2).toInt(), codigo.mid(13, 2).toInt());
    o.numItem = codigo.mid(21, 3).toInt();
    if (!o.entrada.isValid())
        return {};
    return o;
}

namespace {

void marco(const char* nome) { marcoGravacaoItem(nome); }

// Gives each TravaOrigem its own owner number within the process, so that liberaTudo on that
// number does not let go of another confirmation's lock.
quint64 donoRetorno()
{
    static std::atomic<quint64> dono{0xB6000000ULL};
    return ++dono;
}

// The placeholders follow the order of the `origem` list in btnGravaBenefClick. The closing null
// test keeps reads and updates on the origin row and away from links made from it.
const QString kOndeOrigem = QStringLiteral(
    "Filial = ? AND OCodClifor = ? AND ONum_Nota = ? AND OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND "
    "DNum_Nota IS NULL");

/// The origin row's lock, let go however the confirmation ends.
class TravaOrigem {
public:
    // Construction takes no lock; trava() must be called and its answer tested before the balance
    // is read.
    TravaOrigem(Banco& b, const QString& chave) : b_(b), chave_(chave), dono_(donoRetorno()) {}
    ~TravaOrigem() { libera(); }
    /// Held by another station: the question, with a way out.
    bool trava()
    {
        // A yes to the question tries the lock again, as often as needed; a no gives up with
        // nothing held.
        while (!b_.travaRegistro(QStringLiteral("BENEF"), chave_, dono_))
            if (!PerguntaRegistroBloqueado())
                return false;
        return true;
    }
    // May run twice, once explicitly and once from the destructor. Exceptions stop here because
    // one leaving a destructor would end the program.
    void libera()
    {
        try {
            b_.liberaTudo(dono_);
        } catch (...) {
        }
    }

private:
    Banco& b_;
    QString chave_;
    quint64 dono_;
};

} // namespace

RetornoBeneficiamento::RetornoBeneficiamento(MovFaturaLogica& l) : l_(l) {}

void RetornoBeneficiamento::mudou()
{
    if (aoMudar)
        aoMudar();
}

namespace {

// Compares the six key fields and not the balances, so the same origin reread with a lower balance
// still counts as the same row.
bool mesmaOrigem(const RemessaAberta& a, const RemessaAberta& b)
{
    return a.filial == b.filial && a.oCodClifor == b.oCodClifor && a.oNumNota == b.oNumNota && a.oTipoNota == b.oTipoNota &&
           a.oDataEnt == b.oDataEnt && a.oNumItem == b.oNumItem;
}

} // namespace

// Rereads the list and stands on its first row, or on none when it is empty. If that row is the
// origin that was current before, the item is left alone and keeps a quantity already typed.
void RetornoBeneficiamento::abre()
{
    // A copy, because remessas_ is replaced below and a reference into it would dangle.
    const std::optional<RemessaAberta> antes =
        atual_ >= 0 && atual_ < int(remessas_.size()) ? std::optional(remessas_[size_t(atual_)]) : std::nullopt;
    TDMMovPed& dm = l_.moduloMovimento();
    Table& n = dm.TNotas;
    FiltroRemessas f;
    f.filial = contexto().FilialAtual;
    f.cliente = n.Active() && !n.IsEmpty() ? int(n[QStringLiteral("Cod_Clifor")].AsInteger()) : 0;
    f.porProduto = contexto().FatModNf == 144 && filtroProduto;
    f.produto = produtoFiltro;
    remessas_ = leRemessasAbertas(n.banco(), f);
    atual_ = remessas_.empty() ? -1 : 0;
    // The list standing on another origin than before is a row change: the
    // item takes that row's values.
    if (atual_ >= 0 && !(antes && mesmaOrigem(*antes, remessas_[0])))
        DBEdit23Change(atual_);
    else
        mudou();
}

// With atual_ at -1, abre() has no earlier row to compare with, so the first row counts as changed
// even when it is the same origin as last time.
void RetornoBeneficiamento::TabSheet7Show()
{
    // The emptied key shows the current row again: its values reach the item.
    atual_ = -1;
    abre();
}

// An index outside the list is ignored. Without an item in edit, only the current row and the
// description change.
void RetornoBeneficiamento::DBEdit23Change(int linha)
{
    if (linha < 0 || linha >= int(remessas_.size()))
        return;
    atual_ = linha;
    const RemessaAberta& r = remessas_[size_t(linha)];
    Table& i = l_.moduloMovimento().TNotai;
    if (i.Active() && i.emEdicao()) {
        // Installation 172 works the quantity in the second balance: with saldo 100 and saldo2 40
        // it proposes 40, the others 100. The balance check in btnGravaBenefClick makes the same
        // choice and must stay in step.
        gravaMoeda(i[QStringLiteral("QUANTIDADE")], contexto().FatModNf == 172 ? r.saldo2 : r.saldo);
        gravaMoeda(i[QStringLiteral("Quantidade2")], r.saldo2);
        gravaMoeda(i[QStringLiteral("PRECO_UNIT")], r.precoUnit);
    }
    descricao = r.descrProd;
    mudou();
}

// Forgetting the product means that ticking the box in installation 144 shows an empty list until
// a product is chosen; clearing it brings back the client's origins.
void RetornoBeneficiamento::CheckBox1Click(bool marcado)
{
    filtroProduto = marcado;
    produtoFiltro = 0;
    abre();
}

void RetornoBeneficiamento::DBLookupComboBox7CloseUp(int produto)
{
    produtoFiltro = produto;
    abre();
}

bool RetornoBeneficiamento::Edit2Exit(const QString& codigo)
{
    if (codigo.isEmpty())
        return true;
    const std::optional<OrigemCodigoBarras> o = leCodigoBarrasOrigem(codigo);
    if (!o) {
        dialogos().mostra(QStringLiteral("Codigo inválido."));
        return false;
    }
    const int filial = contexto().FilialAtual;
    // Searches the rows already loaded, not the database, so an origin of another client or
    // without balance is not found unless the list holds it. That case returns false with no
    // message.
    for (size_t k = 0; k < remessas_.size(); ++k) {
        const RemessaAberta& r = remessas_[k];
        if (r.filial == filial && r.oNumNota == o->numNota && r.oTipoNota == o->tipoNota && r.oCodClifor == o->cliente &&
            r.oDataEnt == o->entrada && r.oNumItem == o->numItem) {
            DBEdit23Change(int(k));
            return true;
        }
    }
    return false;
}

// Order matters here: cheap refusals and the stock question come first, then the lock, the balance
// reread under it, the item's fields and the save. The origin's lock is thus not held while the
// user answers the stock question.
bool RetornoBeneficiamento::btnGravaBenefClick()
{
    if (atual_ < 0 || atual_ >= int(remessas_.size()))
        return false;
    TDMMovPed& dm = l_.moduloMovimento();
    Table& itens = dm.TNotai;
    Table& notas = dm.TNotas;
    if (!itens.Active() || !itens.emEdicao())
        return false;
    Banco& b = notas.banco();
    // A copy, so that rereading the list cannot change the row being confirmed.
    const RemessaAberta r = remessas_[size_t(atual_)];
    const int fat = contexto().FatModNf;
    auto i = [&](const char* nome) -> Field& { return itens.FieldByName(QString::fromLatin1(nome)); };
    const Moeda quantidade = leMoeda(i("QUANTIDADE"));
    Table& filial = DMFilial().TFilial;

    // 1. stock of the product the item takes, for an outgoing history
    if (filial[QStringLiteral("BloqSldNeg")].AsString() == QLatin1String("S")) {
        Table& hist = dm.THistEst;
        if (!hist.Active())
            hist.Open();
        // A history that is not found counts as 0, which skips the stock check below.
        const int paramHist =
            hist.FindKey({notas[QStringLiteral("Est_Hist")].Value()}) ? int(hist[QStringLiteral("Param_Hist")].AsInteger()) : 0;
        if (paramHist > 50) {
            // Stock is asked for the origin's product and warehouse because the item receives them
            // only in step 4; for installation 172 the size comes from the origin for the same
            // reason.
            const Moeda saldo = SaldoEstoque(dm.TSldProd, i("ANO_MES").AsString(), r.codReduz,
                                             fat == 172 ? r.tamanho : i("TAMANHO").AsString(), r.codDeposi);
            if (quantidade > saldo) {
                dialogos().mostra(QStringLiteral("Produto sem saldo: ") + Format(QStringLiteral("%12.2f"), {saldo}));
                // Installation 136 gets no way past a short stock, only the focus back on the
                // quantity. The others may go on with password 127, and an unset autorizaSenha
                // counts as a refusal.
                if (fat == 136) {
                    if (focaQuantidade)
                        focaQuantidade();
                    else
                        l_.tela().focaQuantidadeItem();
                    return false;
                }
                if (!l_.autorizaSenha || !l_.autorizaSenha(127))
                    return false;
            }
        }
    }
    // 2.
    if (fat == 95 && contexto().NomeFilialAtual.toUpper().contains(QLatin1String("GUNRIVAS")))
        i("ORDCOMPCLI").SetAsString(QString::number(r.oNumNota));

    // 3. the origin's balance, read and later lowered under its lock
    TravaOrigem trava(b, chaveTravaOrigemBeneficiamento(r.filial, r.oCodClifor, r.oNumNota, r.oTipoNota, r.oDataEnt,
                                                        r.oNumItem));
    if (!trava.trava())
        return false;
    marco("retorno-travada");
    // Kept in the order of kOndeOrigem; the save's query also picks these values by index, 0 to 5.
    const QVariantList origem{r.filial, r.oCodClifor, r.oNumNota, r.oTipoNota, b.paraMotor(r.oDataEnt, TipoCampo::Date),
                              r.oNumItem};
    Moeda saldo, saldo2;
    // The list may be old by now, so the balance is read again while no other holder of this lock
    // can lower it. If the origin row is gone, both balances stay at zero and a positive quantity
    // is refused.
    ConsultaLinhas(b, QStringLiteral("SELECT Saldo, Saldo2 FROM BENEF WHERE ") + kOndeOrigem, origem,
                   [&](const LinhaConsulta& l) {
                       saldo = l.moeda(0);
                       saldo2 = l.moeda(1);
                   });
    const QVariantList destino{contexto().FilialAtual, i("Cod_Clifor").Value(), i("Num_Nota").Value(), i("Tipo_Nota").Value(),
                               b.paraMotor(i("DT_ENTRADA").AsDate(), TipoCampo::Date), i("Num_Item").Value()};
    const QString ondeDestino = QStringLiteral("Filial = ? AND DCodClifor = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND "
                                               "DData_Ent = ? AND DNum_Item = ?");
    QString recusa;
    if (quantidade > (fat == 172 ? saldo2 : saldo))
        recusa = QStringLiteral("Quantidade maior que o saldo");
    else if (b.escalar(QStringLiteral("SELECT 1 FROM BENEF WHERE ") + ondeDestino, destino).isValid())
        recusa = QStringLiteral("Ja existe uma baixa lançada nesta data");
    if (!recusa.isEmpty()) {
        // Released before the message, so that other stations do not wait on a dialog left open
        // here.
        trava.libera();
        dialogos().mostra(recusa);
        abre();
        return false;
    }

    // 4. the product, then the row's values; the quantity and price typed
    // on this tab stand.
    Table& produtos = dm.TEstProma;
    if (!produtos.Active())
        produtos.Open();
    if (produtos.IsEmpty() || produtos[QStringLiteral("Cod_Reduz")].AsInteger() != r.codReduz) {
        // The typed values are set aside and written back after DBEditCodReduzChange, so nothing
        // that call puts in these fields survives.
        const Moeda preco = leMoeda(i("PRECO_UNIT")), quantidade2 = leMoeda(i("Quantidade2"));
        if (produtos.Locate(QStringLiteral("Filial;Cod_Reduz"), {r.filial, r.codReduz}))
            l_.DBEditCodReduzChange();
        gravaMoeda(i("QUANTIDADE"), quantidade);
        gravaMoeda(i("Quantidade2"), quantidade2);
        gravaMoeda(i("PRECO_UNIT"), preco);
    }
    i("Cod_Reduz").SetAsInteger(r.codReduz);
    // An origin item without a unit leaves the product's.
    if (!r.unidPad.trimmed().isEmpty()) {
        i("Unid_Pad").SetAsString(r.unidPad);
        l_.tela().mostraUnidadeItem(r.unidPad);
    }
    i("Cod_Deposi").SetAsInteger(r.codDeposi);
    // "p" marks an origin that keeps some balance, "t" one used up: from note 1234 with balance
    // 100, a quantity of 40 gives "p1234" and 100 gives "t1234".
    i("ORDCOMPCLI").SetAsString((saldo - quantidade > Moeda() ? QStringLiteral("p") : QStringLiteral("t")) +
                                QString::number(r.oNumNota));
    if (fat == 172)
        i("TAMANHO").SetAsString(r.tamanho);
    l_.tela().mostraDescricaoItem(descricao);

    // 5 to 7: the item, its link and the origin's balance in the item
    // save's one transaction; a balance gone below zero undoes them all.
    l_.RecalculaImpostosItem = true;
    if (l_.calculaImpostosItem)
        l_.calculaImpostosItem();
    Table& benef = dm.TBenef;
    // Captures this method's locals by reference, so the hook must be cleared before the method
    // ends, on both the normal and the exception path.
    l_.GravacaoNoItem = [&](Transacao& tr) {
        marco("retorno-item");
        Query linha(&b);
        linha.SetSQL(QStringLiteral("SELECT * FROM BENEF WHERE Filial = :F AND OCodClifor = :C AND ONum_Nota = :N AND "
                                    "OTipo_Nota = :T AND OData_Ent = :D AND ONum_Item = :I AND DNum_Nota IS NULL"));
        linha.ParamByName(QStringLiteral("F"), origem[0]);
        linha.ParamByName(QStringLiteral("C"), origem[1]);
        linha.ParamByName(QStringLiteral("N"), origem[2]);
        linha.ParamByName(QStringLiteral("T"), origem[3]);
        linha.ParamByName(QStringLiteral("D"), origem[4]);
        linha.ParamByName(QStringLiteral("I"), origem[5]);
        linha.Open();
        if (linha.IsEmpty())
            throw ErroBanco(QStringLiteral("Saldo do beneficiamento está errado"));
        if (!benef.Active())
            benef.Open();
        if (!BaixaBeneficiamento(tr, benef, itens, linha))
            throw ErroBanco(QStringLiteral("Ja existe uma baixa lançada nesta data"));
        // Quantity and item number are taken from the item as it stands during the save, not from
        // the values read before it, so link and balance match what is being stored.
        const Moeda q = leMoeda(i("QUANTIDADE"));
        QVariantList d = destino;
        d[5] = i("Num_Item").Value();
        b.executaPreparada(QStringLiteral("UPDATE BENEF SET Quantidade = ? WHERE ") + ondeDestino,
                           QVariantList{q.paraDouble()} + d);
        marco("retorno-vinculo");
        // Subtracted by the engine from its current value, with null taken as 0: 100 less 40
        // leaves 60. A null balance would become -40, which the test below turns into an
        // exception.
        b.executaPreparada(QStringLiteral("UPDATE BENEF SET Saldo = COALESCE(Saldo, 0) - ? WHERE ") + kOndeOrigem,
                           QVariantList{q.paraDouble()} + origem);
        if (Moeda::deDouble(b.escalar(QStringLiteral("SELECT Saldo FROM BENEF WHERE ") + kOndeOrigem, origem).toDouble()) <
            Moeda())
            throw ErroBanco(QStringLiteral("Saldo do beneficiamento está errado"));
        marco("retorno-origem");
    };
    try {
        l_.ItensBotaoOKClick();
    } catch (...) {
        // Otherwise a later, ordinary item save would run this hook with references to locals that
        // no longer exist.
        l_.GravacaoNoItem = nullptr;
        throw;
    }
    l_.GravacaoNoItem = nullptr;
    trava.libera();
    // Written only when the save's transaction was committed.
    const QVariant numItem = itens.Active() && !itens.IsEmpty() ? i("Num_Item").Value() : QVariant();
    QVariantList d = destino;
    d[5] = numItem;
    // The save's outcome is deduced: the item must have left edit, have a number, and its link row
    // must be found under that number. The list is reread either way.
    const bool gravado = !itens.emEdicao() && numItem.isValid() &&
                         b.escalar(QStringLiteral("SELECT 1 FROM BENEF WHERE ") + ondeDestino, d).isValid();
    abre();
    return gravado;
}

} // namespace krav
