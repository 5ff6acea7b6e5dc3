/*
 * Keeps the labour items of a goods invoice as Notai rows numbered above 1000 under the goods
 * document's own key, each with an optional NOTAI3 extension row. FormShow fills the list from the
 * goods items or, for an altered document, from its companion document. The buttons then work on
 * one item held in `item` and `extensao`, with `Modo` saying whether it is being included, altered
 * or neither. FormClose values the stored rows again and leaves the labour totals in `logica_`.
 * The client's used credit is shared through `logica_`: altering takes the old value out and
 * cancelling puts it back.
 */
#include "invoicing/mao_de_obra/mao_de_obra_itens.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/pedidos/escolha_pedidos.h"
#include "invoicing/itens/gravacao_item.h"
#include "invoicing/tela/movfatura_logica.h"
#include "services/falha_gravacao.h"
#include "services/parametros.h"
#include "services/saldo_limite_credito.h"

#include <QSqlQuery>

namespace krav {

namespace {

// The five placeholders are bound in the order `chave()` returns them, so a parameter for a
// condition appended to this text must come after the key.
const QString kOndeDocumentoMaoDeObra = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");

bool umDe(int v, std::initializer_list<int> lista)
{
    for (int x : lista)
        if (v == x)
            return true;
    return false;
}

double r2(double v) { return ArredondaAbnt(2, v); }

// Both helpers upper-case the name, so "Num_Item" and "NUM_ITEM" are one key. A field that is not
// in the map comes back as an invalid QVariant, which converts to 0, false or an empty string.
QVariant de(const QVariantMap& m, const char* campo) { return m.value(QString::fromLatin1(campo).toUpper()); }
void poe(QVariantMap& m, const char* campo, const QVariant& v) { m.insert(QString::fromLatin1(campo).toUpper(), v); }

QString parametroTexto(Banco& b, const char* nome)
{
    return LeParametroTexto(b, QString::number(contexto().FilialAtual), QString::fromLatin1(nome));
}

Field& filial(const char* campo) { return DMFilial().TFilial.FieldByName(QString::fromLatin1(campo)); }

/// Writes a row by its key: altered when it exists, appended otherwise.
void gravaPorChave(Banco& b, const QString& tabela, const QVariantList& chave, const QVariantMap& campos)
{
    Table t(tabela, &b);
    t.Open();
    if (t.FindKey(chave))
        t.Edit();
    else
        t.Append();
    // Fields the table does not have are skipped, so a map may carry more than the table holds. On
    // an edit, columns absent from the map keep their stored value.
    for (auto it = campos.begin(); it != campos.end(); ++it)
        if (t.FindField(it.key()))
            t.FieldByName(it.key()).SetValue(it.value());
    t.Post();
}

} // namespace

// ---- the pure rules ------------------------------------------------------------

QString cfopMaoDeObra(const QString& mocfop, int natCabecalho, int fat)
{
    // Here MOCFOP plays no part: the header's nature moves down by 4000, so 5949 becomes 1949 and
    // 6949 becomes 2949.
    if (fat == 207)
        return QString::number(natCabecalho - 4000);
    const QString nat = QString::number(natCabecalho);
    QString tres = mocfop.trimmed();
    // Under 144 a header nature ending in 560 overrides MOCFOP, so 5560 stays 5560 whatever the
    // configuration holds.
    if (fat == 144 && nat.mid(1, 3) == QLatin1String("560"))
        tres = QStringLiteral("560");
    // Only the first digit comes from the header: with MOCFOP 124, header 5102 gives 5124 and 6102
    // gives 6124. A nature that does not start with 5 counts as 6, and an empty MOCFOP leaves the
    // single digit.
    return (nat.startsWith(QLatin1Char('5')) ? QStringLiteral("5") : QStringLiteral("6")) + tres;
}

bool propoeDosProdutos(bool parametroLigado, int fat, const QString& complNatCabecalho, int histCabecalho)
{
    if (!parametroLigado)
        return false;
    // The parameter only permits the proposal; these models still refuse it. Models 75 and 207 are
    // conditional and depend on the header's complement and history below.
    if (umDe(fat, {5,   7,   8,   13,  53,  73,  82,  83,  90,  95,  121, 123, 128, 134, 135, 160,
                   162, 169, 172, 174, 178, 187, 190, 191, 194, 198, 200, 205, 212, 304}))
        return false;
    if (fat == 75 && complNatCabecalho != QLatin1String("D"))
        return false;
    if (fat == 207 && histCabecalho != 69)
        return false;
    return true;
}

// Sums quantities until an item with an ICMS base appears, and gives that item's index the whole
// sum. Quantities 2, 3, 4 with bases 0, 100, 50 yield (1, 5) and (2, 4). Items without a base
// after the last one with a base yield nothing.
std::vector<std::pair<int, double>> quantidadesPropostas(const std::vector<ItemProdutoMaoDeObra>& itens)
{
    std::vector<std::pair<int, double>> r;
    double acumulada = 0;
    for (size_t k = 0; k < itens.size(); ++k) {
        acumulada += itens[k].quantidade;
        if (itens[k].baseIcms != 0) {
            r.emplace_back(int(k), acumulada);
            acumulada = 0;
        }
    }
    return r;
}

ValorItemMaoDeObra valoraItemMaoDeObra(double quantidade, double preco, double desconto, const QString& tipoDesconto,
                                       const QString& letraIcms, bool simples, double icmsSaida)
{
    ValorItemMaoDeObra r;
    double v = r2(quantidade * preco);
    // "P" reads the discount as a percentage, anything else as an amount. For 3 x 10.00 with a
    // discount of 10, "P" gives 30.00 - 3.00 = 27.00 and another type gives 20.00.
    if (desconto > 0)
        v -= tipoDesconto == QLatin1String("P") ? r2(v * desconto / 100) : desconto;
    r.valor = v;
    // The starting point is the whole value under other, with code 050. A branch in the Simples
    // regime returns with exactly this, whatever the nature's ICMS letter is.
    r.boIcms = v;
    r.sitTribut = QStringLiteral("050");
    if (simples)
        return r;
    // Taxed items move the value from the other base to the taxed one: 27.00 at a rate of 18 gives
    // 4.86 of ICMS. The remaining letters change the situation code only and leave the value in
    // `boIcms`.
    if (letraIcms == QLatin1String("T")) {
        r.vlrIcms = r2(icmsSaida * v / 100);
        r.aliqIcms = icmsSaida;
        r.btIcms = v;
        r.boIcms = 0;
        r.sitTribut = QStringLiteral("000");
        // Tells FormClose to replace the row's own nature with the editor's `Cfop`.
        r.naturezaDoEditor = true;
    } else if (letraIcms == QLatin1String("N")) {
        r.sitTribut = QStringLiteral("041");
    } else if (letraIcms == QLatin1String("I")) {
        r.sitTribut = QStringLiteral("040");
    } else if (letraIcms == QLatin1String("D")) {
        r.sitTribut = QStringLiteral("051");
    }
    return r;
}

// ---- the editor ------------------------------------------------------------------

MaoDeObraItens::MaoDeObraItens(MovFaturaLogica& logica) : logica_(logica) {}

Banco& MaoDeObraItens::banco() const { return logica_.moduloMovimento().TNotas.banco(); }

// Reads the header's current row at each call, so TNotas must stay on this document for as long as
// the editor works.
QVariant MaoDeObraItens::cab(const char* campo) const
{
    return logica_.moduloMovimento().TNotas.FieldByName(QString::fromLatin1(campo)).Value();
}

QVariantList MaoDeObraItens::chave() const
{
    Table& n = logica_.moduloMovimento().TNotas;
    // The order follows `kOndeDocumentoMaoDeObra`. The date is put in the engine's form because it
    // is bound to plain SQL, and it must stay last, since propostaAlterada takes it with `last()`.
    return {cab("Filial"), cab("Num_Nota"), cab("Tipo_Nota"), cab("Cod_Clifor"),
            banco().paraMotor(QVariant(n[QStringLiteral("DT_ENTRADA")].AsDate()), TipoCampo::Date)};
}

EstadoTela MaoDeObraItens::estado() const
{
    EstadoTela e;
    const bool editando = !Modo.isEmpty();
    // The grid and the editing panel exclude each other: while an item is open, only saving and
    // cancelling are offered, so no second item can replace the one in `item`.
    e.grade = !editando;
    e.edicao = editando;
    e.incluir = !editando && contexto().FatModNf != 95; // labour comes only from orders there
    e.alterar = e.excluir = e.fechar = !editando;
    e.gravar = e.cancelar = editando;
    return e;
}

std::vector<QVariantMap> MaoDeObraItens::itens() const
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("Notai"));
    // Goods and labour rows share the document key, and the number alone tells them apart: labour
    // lies above 1000, while propostaNova reads the goods below 1000.
    return leLinhasPedido(b, {QStringLiteral("SELECT * FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item > 1000 ORDER BY Num_Item"),
                              chave()});
}

int MaoDeObraItens::ultimoItem() const
{
    // MAX over no rows is null and converts to 0, so 0 means the document has no labour items yet.
    return banco()
        .escalar(QStringLiteral("SELECT MAX(Num_Item) FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item > 1000"), chave())
        .toInt();
}

std::optional<QVariantMap> MaoDeObraItens::natureza(int cfop, const QString& complemento) const
{
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("Natuoper"));
    // COALESCE lets a nature stored with a null complement match an empty one, which a plain
    // comparison with null would not.
    const std::vector<QVariantMap> r = leLinhasPedido(
        b, {QStringLiteral("SELECT * FROM Natuoper WHERE Cod_NatOpe = ? AND COALESCE(COMPLNATOP, '') = ?"), {cfop, complemento.trimmed()}});
    if (r.empty())
        return std::nullopt;
    return r.front();
}

bool MaoDeObraItens::issqnRetido(int codReduz, const QString& issqnNatureza) const
{
    // Three conditions must hold together, tested in turn: the nature taxes ISSQN ("T"), the
    // product is marked for retention ("S"), and the client's municipality differs from the
    // branch's. The first to fail ends the test without the later queries.
    if (issqnNatureza != QLatin1String("T"))
        return false;
    Banco& b = banco();
    const int fil = contexto().FilialAtual;
    const QString doProduto = b.escalar(QStringLiteral("SELECT IssqnRetido FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {fil, codReduz})
                                  .toString();
    if (doProduto != QLatin1String("S"))
        return false;
    const QString municipio = b.escalar(QStringLiteral("SELECT CodMunicipio FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                        {fil, cab("Cod_Clifor")})
                                  .toString();
    return municipio != filial("CodMunicipio").AsString();
}

Moeda MaoDeObraItens::valorItem(const QVariantMap& i)
{
    // The gross value, rounded to two places and without the item's discount. The credit figures
    // are moved by this amount, whereas the labour total in FormClose is net of discount.
    return Moeda::deDouble(r2(de(i, "QUANTIDADE").toDouble() * de(i, "PRECO_UNIT").toDouble()));
}

// Writes an item and its extension under one key. It opens no transaction itself: the callers wrap
// it so that the two rows are confirmed together. An empty `ext` writes no NOTAI3 row and leaves
// an existing one as it is.
void MaoDeObraItens::gravaItem(Banco& b, const QVariantMap& i, const QVariantMap& ext)
{
    // The key always from the header: rows read back hold dates as the
    // engine spells them.
    Table& n = logica_.moduloMovimento().TNotas;
    const QVariantList k{cab("Filial"), cab("Num_Nota"), cab("Tipo_Nota"), cab("Cod_Clifor"), n[QStringLiteral("DT_ENTRADA")].AsDate(),
                         de(i, "Num_Item")};
    const char* const campos[] = {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"};
    auto comChave = [&](QVariantMap m) {
        // A row read back brings its counter along; removing it keeps that number from being
        // written into the target row. The key fields are then set over whatever the map held.
        m.remove(QStringLiteral("AUTOINCREMENTO"));
        for (size_t c = 0; c < std::size(campos); ++c)
            poe(m, campos[c], k[qsizetype(c)]);
        return m;
    };
    gravaPorChave(b, QStringLiteral("Notai"), k, comChave(i));
    if (!ext.isEmpty())
        gravaPorChave(b, QStringLiteral("NOTAI3"), k, comChave(ext));
}

// ---- opening ---------------------------------------------------------------------

void MaoDeObraItens::FormShow()
{
    Modo.clear();
    buscaVisivel = false;
    // The branch's history is the default; propostaAlterada replaces it with the companion's once
    // it has copied that document's items.
    Historico = int(filial("Est_Hist").AsInteger());
    Banco& b = banco();
    for (const char* t : {"Notai", "NOTAI3", "Notas", "Estproma", "Precocli", "Natuoper", "FATURCFG"})
        b.garanteTabela(QString::fromLatin1(t));
    // "A" marks a document being altered, whose labour already lives in a companion document.
    // Other modes start from the goods items.
    if (logica_.ModoEdicaoNota != QLatin1String("A"))
        propostaNova();
    else
        propostaAlterada();
    // A zero figure is taken as not loaded yet. A figure already there is kept, because it may
    // include items this save has added or removed. When no balance can be had, it stays zero.
    if (logica_.CreditoUtilizadoCliente == Moeda())
        logica_.CreditoUtilizadoCliente = SaldoLimiteCredito(cab("Cod_Clifor").toInt(), cab("Num_Nota").toInt()).value_or(Moeda());
}

// Sets the labour nature and, where allowed, writes one labour item for each group of goods items.
void MaoDeObraItens::propostaNova()
{
    Banco& b = banco();
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const QString mocfop = b.escalar(QStringLiteral("SELECT MOCFOP FROM FATURCFG WHERE Filial = ?"), {ctx.FilialAtual}).toString();
    if (mocfop.trimmed().isEmpty() && fat != 207)
        dialogos().mostra(QStringLiteral("campo MOCFOP do arquivo faturcfg.db esta em branco"));
    // Set before the checks that may end the proposal, because items included by hand take their
    // nature from `Cfop` too. The message about an empty MOCFOP does not stop the method.
    Cfop = cfopMaoDeObra(mocfop, cab("Nat_Oper").toInt(), fat);

    if (!propoeDosProdutos(LeParametroBooleano(b, QString::number(ctx.FilialAtual), QStringLiteral("TranportarItensNfParaMaoObra")), fat,
                           cab("COMPLNATOP").toString(), cab("Est_Hist").toInt()))
        return;
    // A document reopened keeps the labour items it already has: proposing
    // again would give the same numbers twice.
    if (ultimoItem() > 0)
        return;
    const std::vector<QVariantMap> produtos = leLinhasPedido(
        b, {QStringLiteral("SELECT * FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item < 1000 ORDER BY Num_Item"), chave()});
    std::vector<ItemProdutoMaoDeObra> walk;
    // The three ICMS bases are added up, so an item counts as having a base whether it was taxed,
    // exempt or other.
    for (const QVariantMap& p : produtos)
        walk.push_back({de(p, "QUANTIDADE").toDouble(), de(p, "BT_ICMS").toDouble() + de(p, "BI_ICMS").toDouble() + de(p, "BO_ICMS").toDouble()});
    const std::vector<std::pair<int, double>> propostas = quantidadesPropostas(walk);
    if (propostas.empty())
        return;

    const bool descricaoDoProduto = LeParametroBooleano(b, QString::number(ctx.FilialAtual), QStringLiteral("UsarDescProdTransportaItNfServ"));
    const std::optional<QVariantMap> nat = natureza(Cfop.toInt(), ComplementoCfop);
    // A nature marked "S" for not adding to the total gives "N" here. A nature that is not found
    // gives "S", so the item counts in the total.
    const QString indTotal = nat && de(*nat, "NaoSomaTotalProdServ").toString() == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S");
    const QString issqnNat = nat ? de(*nat, "ISSQN").toString() : QString();
    try {
        Transacao tr(b);
        int numero = kPrimeiroItemMaoDeObra;
        for (const auto& [indice, quantidade] : propostas) {
            // The item that closes a group supplies the codes, description and sellers, while the
            // quantity is that of the whole group.
            const QVariantMap& p = produtos[size_t(indice)];
            QVariantMap i;
            for (const char* c : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Cod_Reduz", "Descr_Pro2", "Parametro",
                                  "Ano_Mes", "Cod_Vend1", "Cod_Vend2", "Per_Comis1", "Per_Comis2", "Vlr_Descit"})
                poe(i, c, de(p, c));
            poe(i, "DT_ENTRADA", cab("DT_ENTRADA"));
            poe(i, "Num_Item", numero++);
            poe(i, "Nat_Oper", Cfop.toInt());
            poe(i, "ComplNatOp", ComplementoCfop);
            poe(i, "Descr_Prod", fat == 75 ? QStringLiteral("TING. ") + de(p, "Descr_Prod").toString() : de(p, "Descr_Prod"));
            // Model 144 takes the deposit from the goods item's second deposit field.
            poe(i, "Cod_Deposi", fat == 144 ? de(p, "Cod_Deposi2") : de(p, "Cod_Deposi"));
            poe(i, "Quantidade", quantidade);
            poe(i, "Preco_Unit", 0.0);
            const int cod = de(p, "Cod_Reduz").toInt();
            const std::vector<QVariantMap> prod = leLinhasPedido(
                b, {QStringLiteral("SELECT NOME1, LISTA1, LISTA2, UNID_PAD FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {ctx.FilialAtual, cod}});
            if (!prod.empty()) {
                // Prices are tried from weakest to strongest: 0, then LISTA1, then the client's
                // price, then LISTA2 for model 207. With LISTA1 10, a client price of 9 and LISTA2
                // 12, the item costs 9, or 12 under 207.
                poe(i, "Preco_Unit", de(prod.front(), "LISTA1"));
                poe(i, "Unid_Pad", de(prod.front(), "UNID_PAD"));
                // This replaces the whole description, including the prefix that model 75 put on
                // it above.
                if (descricaoDoProduto)
                    poe(i, "Descr_Prod", de(prod.front(), "NOME1"));
            }
            const QVariant precoCliente = b.escalar(
                QStringLiteral("SELECT PRECO FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND Cod_Reduz = ? ORDER BY Formula"),
                {ctx.FilialAtual, cab("Cod_Clifor"), cod});
            if (precoCliente.isValid() && !precoCliente.isNull())
                poe(i, "Preco_Unit", precoCliente);
            if (fat == 207 && !prod.empty())
                poe(i, "Preco_Unit", de(prod.front(), "LISTA2"));
            QVariantMap e;
            poe(e, "IssqnRetido", issqnRetido(cod, issqnNat) ? QStringLiteral("S") : QStringLiteral("N"));
            poe(e, "IndTotal", indTotal);
            gravaItem(b, i, e);
        }
        // Reached only after the last item, so a failure in any of them leaves the loop with the
        // proposal unconfirmed.
        tr.confirma();
    } catch (const std::exception& e) {
        mostraFalhaGravacao(QStringLiteral("Notai"), e);
    }
}

void MaoDeObraItens::propostaAlterada()
{
    Banco& b = banco();
    // The companion shares the goods document's key except for the type: type 3 pairs with 8, any
    // other with 2.
    const int tipo = cab("Tipo_Nota").toInt() == 3 ? 8 : 2;
    const QVariantList chaveCompanheira{cab("Filial"), cab("Num_Nota"), tipo, cab("Cod_Clifor"), chave().last()};
    const std::vector<QVariantMap> companheira = leLinhasPedido(b, {QStringLiteral("SELECT * FROM Notas") + kOndeDocumentoMaoDeObra, chaveCompanheira});
    if (companheira.empty()) {
        propostaNova();
        return;
    }
    const QVariantMap& c = companheira.front();
    DescontoTotal = Moeda::deDouble(de(c, "VLR_DESCON").toDouble());
    // A zero nature becomes an empty text rather than "0", and Edit1Exit accepts an empty one.
    Cfop = de(c, "Nat_Oper").toInt() ? QString::number(de(c, "Nat_Oper").toInt()) : QString();
    ComplementoCfop = de(c, "COMPLNATOP").toString();
    const std::vector<QVariantMap> itensCompanheira =
        leLinhasPedido(b, {QStringLiteral("SELECT * FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" ORDER BY Num_Item"), chaveCompanheira});
    if (itensCompanheira.empty()) {
        // A companion without items also falls back to a new proposal. That recomputes `Cfop`, but
        // the discount and the complement read from the companion above stay in force.
        propostaNova();
        return;
    }
    const std::vector<QVariantMap> extensoes =
        leLinhasPedido(b, {QStringLiteral("SELECT * FROM NOTAI3") + kOndeDocumentoMaoDeObra + QStringLiteral(" ORDER BY Num_Item"), chaveCompanheira});
    try {
        Transacao tr(b);
        for (const QVariantMap& ci : itensCompanheira) {
            // Companion items are numbered from the bottom, so item 1 there becomes 1001 here and
            // cannot meet a goods item.
            const int numero = de(ci, "Num_Item").toInt() + 1000;
            QVariantList k = chave();
            k << numero;
            // Any earlier copy goes first, so the row is built afresh; an edit would keep old
            // values in columns not copied below. The extension is deleted before its item.
            b.executa(QStringLiteral("DELETE FROM NOTAI3") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"), k);
            b.executa(QStringLiteral("DELETE FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"), k);
            QVariantMap i;
            for (const char* f : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
                poe(i, f, cab(f));
            poe(i, "Num_Item", numero);
            for (const char* f : {"Cod_Reduz", "Descr_Prod", "Parametro", "Cod_Deposi", "Ano_Mes", "Quantidade2", "Cod_Vend1", "Cod_Vend2",
                                  "Per_Comis1", "Per_Comis2", "Unid_Pad", "Vlr_DescIt", "DescIt_PV", "Preco_Unit", "Qt_Volumes",
                                  "Vlr_Remessa", "Nat_Oper", "ComplNatOp"})
                poe(i, f, de(ci, f));
            // A product without a conversion factor holds its quantity as is.
            double conversao = b.escalar(QStringLiteral("SELECT CONVERSAO FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                         {contexto().FilialAtual, de(ci, "Cod_Reduz")})
                                   .toDouble();
            if (conversao == 0)
                conversao = 1;
            // Brings the companion's quantity back through the product's factor: 500 with a factor
            // of 25 gives 20.
            poe(i, "Quantidade", de(ci, "Quantidade").toDouble() / conversao);
            QVariantMap e;
            // The extension is matched by the companion's own number. If there is none, `e` stays
            // empty and gravaItem writes no NOTAI3 row.
            for (const QVariantMap& x : extensoes)
                if (de(x, "Num_Item").toInt() == numero - 1000) {
                    e = x;
                    break;
                }
            e.remove(QStringLiteral("AUTOINCREMENTO"));
            gravaItem(b, i, e);
        }
        tr.confirma();
    } catch (const std::exception& e) {
        mostraFalhaGravacao(QStringLiteral("Notai"), e);
    }
    Historico = de(c, "Est_Hist").toInt();
}

// ---- items ----------------------------------------------------------------------

void MaoDeObraItens::btnIncluirClick(bool doPedido)
{
    buscaVisivel = false;
    item.clear();
    extensao.clear();
    for (const char* f : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
        poe(item, f, cab(f));
    poe(item, "Nat_Oper", Cfop.toInt());
    poe(item, "ComplNatOp", ComplementoCfop);
    const int ultimo = ultimoItem();
    // This number is provisional: btnGravarClick checks it again just before the write.
    poe(item, "Num_Item", ultimo > 1000 ? ultimo + 1 : kPrimeiroItemMaoDeObra);
    poe(item, "Parametro", 51);
    poe(item, "Ano_Mes", logica_.moduloMovimento().TNotas[QStringLiteral("DT_ENTRADA")].AsDate().toString(QStringLiteral("yyyyMM")));
    const std::optional<QVariantMap> nat = natureza(Cfop.toInt(), ComplementoCfop);
    poe(extensao, "IssqnRetido", QStringLiteral("N"));
    poe(extensao, "IndTotal",
        nat && de(*nat, "NaoSomaTotalProdServ").toString() == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S"));
    // A new item has taken nothing out of the used credit, so cancelling has nothing to put back.
    valorRetirado_ = Moeda();
    Modo = QStringLiteral("I");
    (void)doPedido; // the order dialog takes the item as prepared; the panel stays as it is
}

bool MaoDeObraItens::btnAlterarClick(int numItem)
{
    buscaVisivel = false;
    Banco& b = banco();
    QVariantList k = chave();
    k << numItem;
    const std::vector<QVariantMap> r =
        leLinhasPedido(b, {QStringLiteral("SELECT * FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"), k});
    if (r.empty())
        return false;
    item = r.front();
    const std::vector<QVariantMap> e =
        leLinhasPedido(b, {QStringLiteral("SELECT * FROM NOTAI3") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"), k});
    extensao = e.empty() ? QVariantMap() : e.front();
    extensao.remove(QStringLiteral("AUTOINCREMENTO"));
    // Under 172 the stored quantity is the one converted by weight. The typed one is kept in
    // `Quantidade2` and returns to the panel, so the conversion at saving starts from it.
    if (contexto().FatModNf == 172)
        poe(item, "Quantidade", de(item, "Quantidade2"));
    // The item's old value leaves the used credit so the limit check does not count it twice. With
    // a limit of 1000 and 900 used, 200 of it by this item, 700 remain and a new value of up to
    // 300 passes. btnCancelarClick restores the amount.
    valorRetirado_ = valorItem(item);
    logica_.CreditoUtilizadoCliente -= valorRetirado_;
    Modo = QStringLiteral("A");
    return true;
}

bool MaoDeObraItens::btnExcluirClick(int numItem)
{
    if (dialogos().confirma(QStringLiteral("Confirma exclusao do item?")) != Botao::Sim)
        return false;
    Banco& b = banco();
    QVariantList k = chave();
    k << numItem;
    // Read before the deletion, because the value is still needed afterwards to lower the used
    // credit.
    const std::vector<QVariantMap> r =
        leLinhasPedido(b, {QStringLiteral("SELECT QUANTIDADE, PRECO_UNIT FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"), k});
    if (r.empty())
        return false;
    try {
        Transacao tr(b);
        b.executa(QStringLiteral("DELETE FROM NOTAI3") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"), k);
        b.executa(QStringLiteral("DELETE FROM Notai") + kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"), k);
        tr.confirma();
    } catch (const std::exception& e) {
        mostraFalhaGravacao(QStringLiteral("Notai"), e);
        return false;
    }
    // Done only after the deletion is confirmed; a failed one returns earlier and leaves the
    // credit untouched.
    logica_.CreditoUtilizadoCliente -= valorItem(r.front());
    return true;
}

bool MaoDeObraItens::btnGravarClick()
{
    // Runs its checks before any write. A false return leaves `Modo` as it was, so the panel stays
    // open on the same item.
    if (Modo.isEmpty())
        return false;
    const int fat = contexto().FatModNf;
    const std::optional<QVariantMap> nat = natureza(de(item, "Nat_Oper").toInt(), de(item, "ComplNatOp").toString());
    // Asked only when the nature is marked as a service and the item has no service code. Any
    // answer but yes stops the save.
    if (nat && de(*nat, "Servicos").toBool() && de(extensao, "CListServ").toString().trimmed().isEmpty() &&
        dialogos().confirma(QStringLiteral("Item de serviço (Cfop marcada como livro de serviços), deseja gravar sem informar o Codigo de "
                                           "Serviço do Produto???")) != Botao::Sim)
        return false;
    if (fat == 144 && de(item, "Quantidade").toDouble() <= 0) {
        dialogos().mostra(QStringLiteral("Quantidade não pode ser zerada"));
        return false;
    }
    if (de(item, "Unid_Pad").toString().trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Unidade padrão tem preenchimento obrigatório!"));
        return false;
    }
    if (fat == 172) {
        const double q = de(item, "Quantidade").toDouble();
        // The typed quantity is kept here before `Quantidade` is overwritten with the one by
        // weight. FormClose prices model 172 on this field.
        poe(item, "Quantidade2", q);
        const double peso = banco()
                                .escalar(QStringLiteral("SELECT PESO FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                         {contexto().FilialAtual, de(item, "Cod_Reduz")})
                                .toDouble();
        const std::optional<double> emPeso = quantidadePorPeso(de(item, "Unid_Pad").toString().toUpper(), de(item, "Tamanho").toString(), peso, q);
        // No result means the unit needs a size that the item lacks.
        if (!emPeso) {
            dialogos().mostra(QStringLiteral("O tamanho deve ser informado!"));
            return false;
        }
        poe(item, "Quantidade", *emPeso);
    }
    const Moeda valor = valorItem(item);
    const bool controlaCredito = filial("FATLIMCRED").AsString() == QLatin1String("S");
    if (controlaCredito) {
        const double limite = banco()
                                  .escalar(QStringLiteral("SELECT LIMITCRED FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                           {contexto().FilialAtual, cab("Cod_Clifor")})
                                  .toDouble();
        // Reaching the limit exactly is allowed; only going beyond it refuses the item. An altered
        // item's old value is already out of the used credit.
        if (Moeda::deDouble(limite) < logica_.CreditoUtilizadoCliente + valor) {
            dialogos().mostra(QStringLiteral("LIMITE DE CREDITO ULTRAPASSADO"));
            return false;
        }
    }
    Banco& b = banco();
    // A number another station took meanwhile is not written over.
    if (Modo == QLatin1String("I")) {
        // Applies to new items only, since an altered one keeps its number. Prepared as 1003 while
        // 1003 has since been stored, the item is saved as 1004.
        const int ultimo = ultimoItem();
        if (ultimo >= de(item, "Num_Item").toInt())
            poe(item, "Num_Item", ultimo + 1);
    }
    try {
        Transacao tr(b);
        gravaItem(b, item, extensao);
        tr.confirma();
    } catch (const std::exception& e) {
        mostraFalhaGravacao(QStringLiteral("Notai"), e);
        return false;
    }
    // The first item saved gives the description; later ones do not replace it while it is filled.
    if (DescricaoMaoDeObra.isEmpty())
        DescricaoMaoDeObra = de(item, "Descr_Prod").toString();
    if (controlaCredito)
        logica_.CreditoUtilizadoCliente += valor;
    valorRetirado_ = Moeda();
    Modo.clear();
    return true;
}

void MaoDeObraItens::btnCancelarClick()
{
    buscaVisivel = false;
    // Only an alteration took value out of the used credit, so only that mode gives it back.
    if (Modo == QLatin1String("A"))
        logica_.CreditoUtilizadoCliente += valorRetirado_;
    valorRetirado_ = Moeda();
    item.clear();
    extensao.clear();
    Modo.clear();
}

void MaoDeObraItens::escolheProduto(int codReduz)
{
    Banco& b = banco();
    const Contexto& ctx = contexto();
    const std::vector<QVariantMap> p = leLinhasPedido(
        b, {QStringLiteral("SELECT NOME1, UNID_PAD, LISTA1, CListServ FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {ctx.FilialAtual, codReduz}});
    // An unknown code leaves the item as it was.
    if (p.empty())
        return;
    poe(item, "Cod_Reduz", codReduz);
    poe(item, "Descr_Prod", de(p.front(), "NOME1"));
    poe(item, "Unid_Pad", de(p.front(), "UNID_PAD"));
    poe(item, "Preco_Unit", de(p.front(), "LISTA1"));
    // The client's price replaces LISTA1 only in branches set to "C", and only when one is
    // recorded. The first by formula wins.
    if (filial("FATPRECOCL").AsString() == QLatin1String("C")) {
        const QVariant preco = b.escalar(
            QStringLiteral("SELECT PRECO FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND Cod_Reduz = ? ORDER BY Formula"),
            {ctx.FilialAtual, cab("Cod_Clifor"), codReduz});
        if (preco.isValid() && !preco.isNull())
            poe(item, "Preco_Unit", preco);
    }
    // The product's own service code comes first; the branch parameter fills in when it is blank.
    QString servico = de(p.front(), "CListServ").toString().trimmed();
    if (servico.isEmpty())
        servico = parametroTexto(b, "CodPadraoListaServFatMob");
    poe(extensao, "CListServ", servico);
    const std::optional<QVariantMap> nat = natureza(de(item, "Nat_Oper").toInt(), de(item, "ComplNatOp").toString());
    // Retention depends on both product and nature, so it is worked out again at each choice of
    // product.
    poe(extensao, "IssqnRetido", issqnRetido(codReduz, nat ? de(*nat, "ISSQN").toString() : QString()) ? QStringLiteral("S") : QStringLiteral("N"));
    poe(extensao, "IndTotal",
        nat && de(*nat, "NaoSomaTotalProdServ").toString() == QLatin1String("S") ? QStringLiteral("N") : QStringLiteral("S"));
    buscaVisivel = false;
}

bool MaoDeObraItens::Edit1Exit()
{
    const QString t = Cfop.trimmed();
    if (t.isEmpty())
        return Edit2Exit();
    bool ok = false;
    const int n = t.toInt(&ok);
    Banco& b = banco();
    b.garanteTabela(QStringLiteral("Natuoper"));
    // Checks only that the nature exists under some complement; the exact pair is left to
    // Edit2Exit. Text that is not a number is refused with the same message.
    if (!ok || !b.escalar(QStringLiteral("SELECT COUNT(*) FROM Natuoper WHERE Cod_NatOpe = ?"), {n}).toInt()) {
        dialogos().mostra(QStringLiteral("Natureza da operação não cadastrada: ") + t);
        return false;
    }
    return Edit2Exit();
}

bool MaoDeObraItens::Edit2Exit()
{
    // Without a complement there is no pair to check, so the field can be left.
    if (ComplementoCfop.trimmed().isEmpty())
        return true;
    if (!natureza(Cfop.trimmed().toInt(), ComplementoCfop)) {
        dialogos().mostra(QStringLiteral("Natureza da operação não cadastrada: ") + Cfop.trimmed() + QLatin1Char('-') + ComplementoCfop.trimmed());
        return false;
    }
    return true;
}

bool MaoDeObraItens::btnPedidoParcialClick()
{
    if (Cfop.trimmed().isEmpty()) {
        dialogos().erro(QStringLiteral("Selecione primeiramente a CFOP!"));
        return false;
    }
    // The order window is a hook that may be unset. The true result says that a nature was given,
    // not that a window opened.
    if (abrePedidoParcial)
        abrePedidoParcial();
    return true;
}

void MaoDeObraItens::BotaoBuscaClistServClick()
{
    if (!pesquisaCodigoServico)
        return;
    // A search that returns no code keeps the one already in the item.
    if (const std::optional<QString> c = pesquisaCodigoServico())
        poe(extensao, "CListServ", *c);
}

// ---- closing ------------------------------------------------------------------------

void MaoDeObraItens::FormClose()
{
    const Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    const std::vector<QVariantMap> lista = itens();
    // Under 7 the last item's descriptions replace the one btnGravarClick kept from the first item
    // saved, except in a branch whose name matches the test.
    if (fat == 7 && !ctx.NomeFilialAtual.contains(QLatin1String("DORVIPASKUTE")) && !lista.empty()) {
        DescricaoMaoDeObra = de(lista.back(), "Descr_Prod").toString();
        DescricaoMaoDeObra2 = de(lista.back(), "Descr_Pro2").toString();
    }
    // Cleared first because the loop below adds to them; closing the editor again would otherwise
    // count the items twice.
    logica_.TotalMaoDeObra = logica_.IcmsMaoDeObra = DescontoMaoDeObra = Moeda();
    Banco& b = banco();
    const bool simples = filial("Simples").AsBoolean();
    TDMMovPed& dm = logica_.moduloMovimento();
    double icmsSaida = 0;
    // A state row already open supplies the outgoing rate. Otherwise the rate is looked up through
    // the client's state, and a client without a match gives 0.
    if (dm.TEstado.Active() && !dm.TEstado.Eof())
        icmsSaida = dm.TEstado[QStringLiteral("ICMS_SAI")].AsFloat();
    else
        icmsSaida = b.escalar(QStringLiteral("SELECT E.ICMS_SAI FROM Clifor C JOIN Estado E ON E.ESTADO = C.ESTADO WHERE C.Filial = ? AND "
                                             "C.Cod_Clifor = ?"),
                              {ctx.FilialAtual, cab("Cod_Clifor")})
                        .toDouble();
    try {
        Transacao tr(b);
        for (const QVariantMap& i : lista) {
            const double q = fat == 172 ? de(i, "Quantidade2").toDouble() : de(i, "Quantidade").toDouble();
            const std::optional<QVariantMap> nat = natureza(de(i, "Nat_Oper").toInt(), de(i, "ComplNatOp").toString());
            const ValorItemMaoDeObra v = valoraItemMaoDeObra(q, de(i, "Preco_Unit").toDouble(), de(i, "Vlr_DescIt").toDouble(),
                                                             de(i, "DescIt_PV").toString(), nat ? de(*nat, "ICMS").toString() : QString(),
                                                             simples, icmsSaida);
            // The order must follow the placeholders of the UPDATE below: the eight columns, then
            // the document key, then the item number. The cost is the rounded gross value plus the
            // remittance value, without the discount.
            QVariantList valores{v.btIcms, v.biIcms, v.boIcms, v.vlrIcms, v.aliqIcms, v.sitTribut,
                                 r2(q * de(i, "Preco_Unit").toDouble()) + de(i, "Vlr_Remessa").toDouble(),
                                 v.naturezaDoEditor ? QVariant(Cfop.toInt()) : de(i, "Nat_Oper")};
            valores << chave() << de(i, "Num_Item");
            b.executaPreparada(QStringLiteral("UPDATE Notai SET BT_ICMS = ?, BI_ICMS = ?, BO_ICMS = ?, VLR_ICMS = ?, ALIQ_ICMS = ?, "
                                              "SIT_TRIBUT = ?, BT_IPI = 0, BI_IPI = 0, BO_IPI = 0, VLR_IPI = 0, VLR_CUSTO = ?, "
                                              "Nat_Oper = ?") +
                                   kOndeDocumentoMaoDeObra + QStringLiteral(" AND Num_Item = ?"),
                               valores);
            // `v.valor` is already net of the item's discount, so the discount added up below is
            // informative for most models and is not taken off again.
            logica_.TotalMaoDeObra += Moeda::deDouble(v.valor);
            logica_.IcmsMaoDeObra += Moeda::deDouble(v.vlrIcms);
            if (!umDe(fat, {82, 90}))
                DescontoMaoDeObra += Moeda::deDouble(de(i, "Vlr_DescIt").toDouble());
        }
        tr.confirma();
    } catch (const std::exception& e) {
        mostraFalhaGravacao(QStringLiteral("Notai"), e);
    }
    // These two models use one discount for the whole document in place of the sum by item, and
    // take it off the total: items worth 500.00 with a `DescontoTotal` of 50.00 leave 450.00.
    // Without one, the discount stays at zero and the total does not change.
    if (umDe(fat, {82, 90})) {
        if (DescontoTotal > Moeda())
            DescontoMaoDeObra = DescontoTotal;
        logica_.TotalMaoDeObra -= DescontoMaoDeObra;
    }
    Modo.clear();
    buscaVisivel = false;
}

} // namespace krav
