/*
 * Joins the tax calculations, which work on plain structs, to the movement module's cursors.
 * Readers copy item, extension, product, client, state and natures into structs, the calculation
 * returns named field values, and one writer puts them back into the rows. The same struct readers
 * also serve query rows, where columns are found by position. Data common to a document's items is
 * cached until the header's key fields or the database change. The amounts of the item last valued
 * stay in one shared object that later steps read, so valuation has to come before cost.
 */
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/impostos/impostos_colunas.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/campo_moeda.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/impostos/impostos_rotinas.h"
#include "products/tabelas_produtos.h"

#include <QHash>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace krav {

namespace {

TDMMovPed& mp() { return DMMovPed(); }

void abre(DataSet& d)
{
    if (!d.Active())
        d.Open();
}

// Opens the cursor if needed and starts an edit only when the row is not already being edited or
// inserted, so a pending insert carries on as it is.
void emEdicao(DataSet& d)
{
    abre(d);
    if (d.State() != dsEdit && d.State() != dsInsert)
        d.Edit();
}

Moeda mo(DataSet& d, const char* campo) { return leMoeda(d[QLatin1String(campo)]); }
QString tx(DataSet& d, const char* campo) { return d[QLatin1String(campo)].AsString(); }
int in(DataSet& d, const char* campo) { return int(d[QLatin1String(campo)].AsInteger()); }

// Merges several lambdas into one object with an overload for each type, so std::visit picks the
// one that fits the value held. The deduction guide after it lets the lambda types be inferred.
template <class... F>
struct Visitante : F... {
    using F::operator()...;
};
template <class... F>
Visitante(F...) -> Visitante<F...>;

// Writes the values in list order into a row that must already be in edit or insert. Amounts and
// texts are compared with the field first; booleans, doubles and dates are written without a
// comparison.
void grava(DataSet& d, const CamposEscritos& campos)
{
    for (const auto& [nome, valor] : campos.lista()) {
        Field& f = d[nome];
        // A field that already holds the value is left alone: every write
        // recomputes the row's calculated fields.
        std::visit(Visitante{[&](Moeda m) {
                                 // The null test comes first so that a zero amount still reaches a
                                 // field that has no value yet.
                                 if (f.IsNull() || leMoeda(f) != m)
                                     gravaMoeda(f, m);
                             },
                             [&](const QString& s) {
                                 if (f.AsString() != s)
                                     f.SetAsString(s);
                             },
                             [&](bool b) { f.SetAsBoolean(b); }, [&](double x) { f.SetAsFloat(x); },
                             [&](const QDate& dt) { f.SetAsDate(dt); }},
                   valor);
    }
}

// Copies the row out, so a cached nature stays valid after the nature cursor moves on.
NaturezaImposto leNatureza(DataSet& n)
{
    NaturezaImposto r;
    r.codNatOpe = in(n, "Cod_NatOpe");
    r.icms = tx(n, "ICMS");
    r.ipi = tx(n, "IPI");
    r.pis = tx(n, "PIS");
    r.cofins = tx(n, "COFINS");
    r.issqn = tx(n, "ISSQN");
    r.icmsSimples = tx(n, "ICMS_SIMPLES");
    r.naoSomaTotalProdServ = tx(n, "NaoSomaTotalProdServ");
    r.geraCredIpiAutomatico = tx(n, "GeraCredIpiAutomatico");
    r.servicos = n[QStringLiteral("Servicos")].AsBoolean();
    return r;
}

} // namespace

/// Rows that stay the same for every item of a document: natures, deposits
/// and the branch, as plain values. Kept until another document (or
/// database) comes, so a document's items read each of them once.
class CacheImpostosDocumento {
public:
    /// The one of the module's current header.
    static const std::shared_ptr<CacheImpostosDocumento>& atual()
    {
        // The result is a reference to this static pointer, which may be pointed at another cache
        // on a later call. Whoever needs one document's cache to last must copy the pointer, as
        // leDocumentoImpostos does.
        static std::shared_ptr<CacheImpostosDocumento> c = std::make_shared<CacheImpostosDocumento>();
        static const QStringList campos = TDMMovPed::CamposDocumento().split(QLatin1Char(';'));
        Table& n = mp().TNotas;
        // The key is the database plus the header's document fields, joined by "|"; with the
        // header closed it is the database alone. While it stays the same, a nature, deposit or
        // branch already cached is not read again, even if its row was edited meanwhile.
        QString chave = bancoEmpresa().local();
        if (n.Active())
            for (const QString& campo : campos) {
                chave += QLatin1Char('|');
                chave += n[campo].AsString();
            }
        if (chave != c->chave_) {
            // A new one: a document's context read before keeps its own.
            c = std::make_shared<CacheImpostosDocumento>();
            c->chave_ = chave;
        }
        return c;
    }

    // Looks first at the last nature returned, then in the hash, and only then in the table. The
    // nature cursor therefore moves only on a miss, and callers cannot count on finding it at the
    // returned nature.
    std::optional<NaturezaImposto> natureza(int cfop, const QString& complemento)
    {
        // A document's items mostly ask for the one asked for last.
        if (ultima_ && ultima_->codigo == cfop && ultima_->complemento == complemento)
            return *ultima_->natureza;
        const std::pair<int, QString> k{cfop, complemento};
        auto it = naturezas_.find(k);
        if (it == naturezas_.end()) {
            Table& n = mp().TNatuOper;
            abre(n);
            // A nature missing now may be registered before the next try.
            if (!n.FindKey({cfop, complemento}))
                return std::nullopt;
            // An insertion may move the others.
            ultima_.reset();
            it = naturezas_.insert(k, leNatureza(n));
        }
        ultima_ = Ultima{cfop, complemento, &*it};
        return *it;
    }

    // Entries are kept by deposit code alone, so calls on one cache must pass the same branch. A
    // deposit that is not found is not remembered and is searched for again next time.
    std::optional<DepositoImposto> deposito(int filial, int codigo)
    {
        auto it = depositos_.find(codigo);
        if (it == depositos_.end()) {
            registraTabelasProdutos();
            Table d(QStringLiteral("DEPOSITO"));
            d.Open();
            if (!d.FindKey({filial, codigo}))
                return std::nullopt;
            it = depositos_.insert(codigo, DepositoImposto{mo(d, "BaseIcms"), mo(d, "Aliquota"), tx(d, "Subst_Trib")});
        }
        return *it;
    }

    // Read once for each cache. The branch module's cursor is used when it already stands on the
    // current branch; otherwise a private cursor is opened, so that the module's own is not moved.
    const FilialImposto& filial()
    {
        if (!filial_) {
            const Contexto& c = contexto();
            Table& f = DMFilial().TFilial;
            // Declared outside the `if` because `linha` may point to this table, which has to live
            // until the fields are read below.
            std::unique_ptr<Table> propria;
            DataSet* linha = nullptr;
            if (f.Active() && in(f, "Filial") == c.FilialAtual) {
                linha = &f;
            } else {
                registraTabelasFilial();
                propria = std::make_unique<Table>(QStringLiteral("Filial"));
                propria->Open();
                if (propria->FindKey({c.FilialAtual}))
                    linha = propria.get();
            }
            // If the branch row is not found, the result still carries the model and name from the
            // context, with the tax fields at their defaults, and is cached like that.
            FilialImposto r;
            r.fatModNf = c.FatModNf;
            r.nome = c.NomeFilialAtual;
            if (linha) {
                r.tipoTributo = tx(*linha, "TIPOTRIBUT").trimmed();
                r.simples = (*linha)[QStringLiteral("Simples")].AsBoolean();
                r.crt = tx(*linha, "Crt_CodRegTributario");
            }
            filial_ = r;
        }
        return *filial_;
    }

private:
    QString chave_;
    QHash<std::pair<int, QString>, NaturezaImposto> naturezas_;
    struct Ultima {
        int codigo;
        QString complemento;
        const NaturezaImposto* natureza;
    };
    // Points into `naturezas_`, so it must be cleared before anything is inserted there.
    std::optional<Ultima> ultima_;
    QHash<int, DepositoImposto> depositos_;
    std::optional<FilialImposto> filial_;
};

// Kept beside the readers below: a field read there and missing here
// fails the reads that fetch only these.
const QStringList& colunasItemImposto()
{
    // Keep the names in the order leItemDe asks for them and spelled the same, upper and lower
    // case included. A different order only costs a search, but a missing name makes PorPosicao
    // throw.
    static const QStringList c = {"QUANTIDADE", "Quantidade2", "QTD_PECAS", "PRECO_UNIT", "VLR_DESCIT", "DESCIT_PV", "Nat_Oper",
                                  "ComplNatOp", "Cod_Reduz", "Cod_Deposi", "UnidPreco", "LARGURA", "ALTURA", "COMPRIMENT",
                                  "CalcIcmIpi", "VLR_IPI", "Tipo_Nota", "SIT_TRIBUT", "Bt_Substit"};
    return c;
}

const QStringList& colunasExtensaoImposto()
{
    static const QStringList c = {"PercPis", "PercCofins", "VlrBasePis", "VlrBaseCofins", "CSOSN_pCredSN", "IssqnRetido"};
    return c;
}

const QStringList& colunasProdutoImposto()
{
    // Same order as leProdutoDe. PercPis and PercCofins are read there as optional, so a null in
    // these columns is not the same as zero.
    static const QStringList c = {"SIT_TRIBUT", "SUBST_TRIB", "PER_IPI_S", "UNID_PAD", "Producao", "TipoItemSped",
                                  "Multiplicador", "LISTA3", "LISTA4", "LISTA6", "ULTIMOCUST", "PercPis", "PercCofins",
                                  "PisAliqQtd", "CofinsAliqQtd"};
    return c;
}

const QStringList& colunasEscritasItemImposto()
{
    // Some fields of the import valuation, such as Vlr_ImpImport and Desp_Aduaneira, are not in
    // this list, nor is Vlr_Frete in the extension's list below.
    static const QStringList c = {"Vlr_Pis",    "Vlr_Cofins", "BT_ICMS",   "BO_ICMS",   "BI_ICMS",    "BT_IPI",
                                  "BO_IPI",     "BI_IPI",     "SIT_TRIBUT", "VLR_IPI",  "VLR_ICMS",   "ALIQ_ICMS",
                                  "Bt_Substit", "Vlr_IcmSub", "Bi_SGaucho", "VLR_CREIPI", "AliquotaIPI", "Vlr_irrf",
                                  "COD_VENDA"};
    return c;
}

const QStringList& colunasEscritasExtensaoImposto()
{
    static const QStringList c = {
        "IndTotal",      "ModBC_Icms",       "PercRedBaseCalcICMS", "PercIssqn",          "VlrIssqn",
        "BaseIssqn",     "VlrIssqnRetido",   "VlrBaseISSQNRetido",  "VlrBasePis",         "VlrBaseCofins",
        "PercPis",       "PercCofins",       "PisAliqQtd",          "SitTribut_Pis",      "CofinsAliqQtd",
        "SitTribut_Cofins", "SitTribut_Ipi", "CSOSN",               "CSOSN_vCredSN",      "PICMSST",
        "ModBC_IcmsST",  "VlrIcmsST_RetAnt", "VlrBaseIcmsST_RetAnt"};
    return c;
}

namespace {

/// A cursor's current row, its fields by name.
struct PorNome {
    // Holds only a reference, so each read takes the row the cursor is on at that moment.
    DataSet& d;
    Moeda mo(const char* c) const { return leMoeda(d[QLatin1String(c)]); }
    // Keeps a null column apart from a stored zero.
    std::optional<Moeda> moOpcional(const char* c) const
    {
        const Field& f = d[QLatin1String(c)];
        return f.IsNull() ? std::nullopt : std::optional(leMoeda(f));
    }
    QString tx(const char* c) const { return d[QLatin1String(c)].AsString(); }
    int in(const char* c) const { return int(d[QLatin1String(c)].AsInteger()); }
};

/// A read's row whose columns from `primeira` on are `colunas`. The
/// readers below ask for the fields in the lists' order, so each is found
/// at the next place; one asked out of order is looked for.
class PorPosicao {
public:
    /// `casados`: the names already matched at each place, kept by the
    /// reader across rows.
    PorPosicao(const LinhaConsulta& l, const QStringList& colunas, int primeira, std::vector<const char*>& casados)
        : l_(l), colunas_(colunas), primeira_(primeira), casados_(casados)
    {
    }
    Moeda mo(const char* c) const { return l_.moeda(coluna(c)); }
    std::optional<Moeda> moOpcional(const char* c) const
    {
        const int k = coluna(c);
        return l_.nulo(k) ? std::nullopt : std::optional(l_.moeda(k));
    }
    QString tx(const char* c) const { return l_.texto(coluna(c)); }
    int in(const char* c) const { return int(l_.inteiro(coluna(c))); }

private:
    // Finds a column's index and moves one place on. On the first row names are compared as text
    // and their addresses stored in `casados_`; on later rows comparing the pointer is enough. If
    // the list is A, B, C and C is asked for first, the search finds place 2 and the next name is
    // expected at place 3.
    int coluna(const char* c) const
    {
        // Every row asks with the same literals in the same order: a name
        // matched at this place before is known by its address.
        if (size_t(proxima_) < casados_.size() && casados_[size_t(proxima_)] == c)
            return primeira_ + proxima_++;
        const QLatin1String nome(c);
        if (proxima_ >= colunas_.size() || colunas_[proxima_] != nome) {
            proxima_ = int(colunas_.indexOf(nome));
            // A name absent from the list means the query did not fetch it, so the read fails
            // loudly and does not return another column's value.
            if (proxima_ < 0)
                throw std::logic_error(std::string("coluna fora da leitura: ") + c);
        }
        if (casados_.size() < size_t(colunas_.size()))
            casados_.resize(size_t(colunas_.size()), nullptr);
        casados_[size_t(proxima_)] = c;
        return primeira_ + proxima_++;
    }

    const LinhaConsulta& l_;
    const QStringList& colunas_;
    const int primeira_;
    // Belongs to one column list: addresses matched against one list would point to wrong places
    // in another.
    std::vector<const char*>& casados_;
    // Mutable because the read methods are const yet advance the place. A new object is made for
    // each row, so every row starts again at the first column.
    mutable int proxima_ = 0;
};

// One body for both row sources, PorNome over a cursor and PorPosicao over a query row, so the two
// cannot drift apart. A new field goes here and at the same place in colunasItemImposto.
template <class Linha>
ItemImposto leItemDe(const Linha& t)
{
    ItemImposto i;
    i.quantidade = t.mo("QUANTIDADE");
    i.quantidade2 = t.mo("Quantidade2");
    i.qtdPecas = t.mo("QTD_PECAS");
    i.precoUnit = t.mo("PRECO_UNIT");
    i.vlrDescIt = t.mo("VLR_DESCIT");
    i.descItPV = t.tx("DESCIT_PV");
    i.natOper = t.in("Nat_Oper");
    i.complNatOp = t.tx("ComplNatOp");
    i.codReduz = t.in("Cod_Reduz");
    i.codDeposi = t.in("Cod_Deposi");
    i.unidPreco = t.tx("UnidPreco");
    i.largura = t.mo("LARGURA");
    i.altura = t.mo("ALTURA");
    i.compriment = t.mo("COMPRIMENT");
    i.calcIcmIpi = t.tx("CalcIcmIpi");
    i.vlrIpi = t.mo("VLR_IPI");
    i.tipoNota = t.in("Tipo_Nota");
    i.sitTribut = t.tx("SIT_TRIBUT");
    i.btSubstit = t.mo("Bt_Substit");
    return i;
}
ItemImposto leItem(DataSet& t) { return leItemDe(PorNome{t}); }

template <class Linha>
ExtensaoImposto leExtensaoDe(const Linha& t)
{
    ExtensaoImposto x;
    x.percPis = t.mo("PercPis");
    x.percCofins = t.mo("PercCofins");
    x.vlrBasePis = t.mo("VlrBasePis");
    x.vlrBaseCofins = t.mo("VlrBaseCofins");
    x.csosnPCredSN = t.mo("CSOSN_pCredSN");
    x.issqnRetido = t.tx("IssqnRetido");
    return x;
}
ExtensaoImposto leExtensao(DataSet& t) { return leExtensaoDe(PorNome{t}); }

CabecalhoImposto leCabecalho(DataSet& t)
{
    CabecalhoImposto c;
    c.natOper = in(t, "Nat_Oper");
    c.complNatOp = tx(t, "COMPLNATOP");
    c.percIcms = mo(t, "PERC_ICMS");
    c.percBonif = mo(t, "PERC_BONIF");
    c.percIssqn = mo(t, "PERC_ISSQN");
    c.dtEntrada = t[QStringLiteral("DT_ENTRADA")].AsDate();
    c.tipoNota = in(t, "Tipo_Nota");
    return c;
}

/// The item's product, located when the product cursor is elsewhere.
bool posicionaProduto(int codReduz)
{
    Table& p = mp().TEstProma;
    abre(p);
    const int filial = contexto().FilialAtual;
    // When the cursor is already on the product it is not moved, which spares a search for
    // successive calls about the same item.
    if (!p.IsEmpty() && in(p, "Filial") == filial && in(p, "Cod_Reduz") == codReduz)
        return true;
    // FindKey needs the active index to be exactly branch plus product code. Under another index
    // the values would be matched against the wrong columns, so Locate is used, which names its
    // own.
    if (p.IndexName().isEmpty() && p.IndexFields().join(QLatin1Char(';')).compare(QLatin1String("Filial;Cod_Reduz"), Qt::CaseInsensitive) == 0)
        return p.FindKey({filial, codReduz});
    return p.Locate(QStringLiteral("Filial;Cod_Reduz"), QVariantList{filial, codReduz});
}

template <class Linha>
ProdutoImposto leProdutoDe(const Linha& t)
{
    ProdutoImposto p;
    p.sitTribut = t.tx("SIT_TRIBUT");
    p.substTrib = t.tx("SUBST_TRIB");
    p.perIpiS = t.mo("PER_IPI_S");
    p.unidPad = t.tx("UNID_PAD");
    p.producao = t.tx("Producao");
    p.tipoItemSped = t.tx("TipoItemSped");
    p.multiplicador = t.mo("Multiplicador");
    p.lista3 = t.mo("LISTA3");
    p.lista4 = t.mo("LISTA4");
    p.lista6 = t.mo("LISTA6");
    p.ultimoCust = t.mo("ULTIMOCUST");
    p.percPis = t.moOpcional("PercPis");
    p.percCofins = t.moOpcional("PercCofins");
    p.pisAliqQtd = t.tx("PisAliqQtd");
    p.cofinsAliqQtd = t.tx("CofinsAliqQtd");
    return p;
}
ProdutoImposto leProduto(DataSet& t) { return leProdutoDe(PorNome{t}); }

// A closed or empty client cursor gives the defaults. Unlike the state reader, this one does not
// open it.
ClienteImposto leCliente(DataSet& t)
{
    ClienteImposto c;
    if (!t.Active() || t.IsEmpty())
        return c;
    c.codRegiao = in(t, "Cod_Regiao");
    c.icm = mo(t, "ICM");
    c.revenda = t[QStringLiteral("Revenda")].AsBoolean();
    c.inscEst = tx(t, "INSC_EST");
    c.ipiSuspenso = t[QStringLiteral("IpiSuspenso")].AsBoolean();
    return c;
}

// Takes the row the state cursor is on and searches for nothing, so the cursor must have been
// placed on the wanted state beforehand.
std::optional<EstadoImposto> leEstado()
{
    Table& e = mp().TEstado;
    abre(e);
    if (e.IsEmpty())
        return std::nullopt;
    return EstadoImposto{tx(e, "REGIAOFISC"), e[QStringLiteral("Subst_Trib")].AsBoolean(), mo(e, "PercIcms"),
                         mo(e, "ICMS_ENT"), mo(e, "ICMS_SAI")};
}

// Returns a function, so the table is read only if the calculation asks for a region. Only the
// product code is captured; the branch is taken from the context at the time of the call, and the
// call moves the rate cursor.
ProcuraAliqBase procuraAliqBase(int codReduz)
{
    return [codReduz](const QString& regiao) -> std::optional<LinhaAliqBase> {
        registraTabelasProdutos();
        Table& a = mp().TAliqBase;
        abre(a);
        if (!a.FindKey({contexto().FilialAtual, codReduz, regiao}))
            return std::nullopt;
        return LinhaAliqBase{mo(a, "BASEICMS"), mo(a, "ALIQUOTA"), mo(a, "PercSubst"), tx(a, "ModBc"),
                             tx(a, "ModBcST"),  tx(a, "CstICMS"),  tx(a, "Base_IsentaOutras")};
    };
}

// An item without a CFOP and one whose nature is not registered both give an empty nature, so the
// callers need no separate case.
NaturezaImposto naturezaDoItem(DataSet& item)
{
    const int cfop = in(item, "Nat_Oper");
    if (cfop == 0)
        return {};
    return CacheImpostosDocumento::atual()->natureza(cfop, tx(item, "ComplNatOp")).value_or(NaturezaImposto{});
}

QString origemDoProduto(int codReduz)
{
    return posicionaProduto(codReduz) ? tx(mp().TEstProma, "SIT_TRIBUT") : QString();
}

// The extension is opened and put into edit only if it has something to receive. The item row gets
// no such care here: it must already be in edit or insert when item fields are present.
void gravaEscrita(const EscritaImposto& e)
{
    grava(mp().TNotai, e.item);
    if (!e.extensao.vazio()) {
        emEdicao(mp().TNotai_3);
        grava(mp().TNotai_3, e.extensao);
    }
}

void contribuicao(const Contribuicao& c)
{
    TDMMovPed& m = mp();
    emEdicao(m.TNotai);
    emEdicao(m.TNotai_3);
    const int codReduz = in(m.TNotai, "Cod_Reduz");
    const bool achou = posicionaProduto(codReduz);
    EntradaContribuicao e;
    // PIS or COFINS is told by the address of the descriptor, so `c` must be the very object that
    // contribuicaoPis() returns; a copy of it would read the COFINS flag.
    e.flag = naturezaDoItem(m.TNotai).*(&c == &contribuicaoPis() ? &NaturezaImposto::pis : &NaturezaImposto::cofins);
    e.origem = achou ? tx(m.TEstProma, "SIT_TRIBUT") : QString();
    e.base = mo(m.TNotai_3, c.campoBase);
    e.perc = mo(m.TNotai_3, c.campoPerc);
    if (achou) {
        // Item extension and product use the same column name for the rate. The product's is
        // optional, so the calculation can tell an unset rate from a rate of zero.
        e.percProduto = PorNome{m.TEstProma}.moOpcional(c.campoPerc);
        e.aliqQtdProduto = tx(m.TEstProma, c.campoAliqQtd);
    }
    e.quantidade = mo(m.TNotai, "QUANTIDADE");
    gravaEscrita(calculaContribuicao(c, e));
}

} // namespace

AmbienteImpostos& ambienteImpostos()
{
    static AmbienteImpostos a;
    return a;
}

void gravaCamposEscritos(DataSet& d, const CamposEscritos& campos) { grava(d, campos); }

// One object for the whole program, holding the item valued last. CalculaImpostosItem replaces it,
// CalculaIcmsSubstItem changes its substitution part, and CustoItemNota reads its ICMS code.
ValoresImpostoItem& valoresImpostoItem()
{
    static ValoresImpostoItem v;
    return v;
}

DocumentoImpostos leDocumentoImpostos()
{
    TDMMovPed& m = mp();
    DocumentoImpostos d;
    // Copying the pointer keeps this document's cache alive even after the module moves to another
    // header.
    d.cache = CacheImpostosDocumento::atual();
    d.cabecalho = leCabecalho(m.TNotas);
    d.cliente = leCliente(m.TClifor);
    d.estado = leEstado();
    d.filial = d.cache->filial();
    return d;
}

EntradaImpostosItem leEntradaImpostosItem()
{
    TDMMovPed& m = mp();
    abre(m.TNotai_3);
    const int codReduz = in(m.TNotai, "Cod_Reduz");
    std::optional<ProdutoImposto> produto;
    if (posicionaProduto(codReduz))
        produto = leProduto(m.TEstProma);
    return leEntradaImpostosItem(leDocumentoImpostos(), leItem(m.TNotai), leExtensao(m.TNotai_3), std::move(produto),
                                 procuraAliqBase(codReduz));
}

ProdutoImposto leProdutoImposto(DataSet& produto) { return leProduto(produto); }

ItemImposto leItemImposto(const LinhaConsulta& linha, int primeira)
{
    // Each reader has its own list of matched names because the places depend on its column list,
    // and one for each thread so that no locking is needed.
    thread_local std::vector<const char*> casados;
    return leItemDe(PorPosicao(linha, colunasItemImposto(), primeira, casados));
}

ExtensaoImposto leExtensaoImposto(const LinhaConsulta& linha, int primeira)
{
    thread_local std::vector<const char*> casados;
    return leExtensaoDe(PorPosicao(linha, colunasExtensaoImposto(), primeira, casados));
}

ProdutoImposto leProdutoImposto(const LinhaConsulta& linha, int primeira)
{
    thread_local std::vector<const char*> casados;
    return leProdutoDe(PorPosicao(linha, colunasProdutoImposto(), primeira, casados));
}

EntradasDocumento::EntradasDocumento(const DocumentoImpostos& documento) : documento_(documento)
{
    e_.cabecalho = documento.cabecalho;
    e_.cliente = documento.cliente;
    e_.estado = documento.estado;
    e_.filial = documento.filial;
    // These two settings are taken once, so a change made after construction does not reach this
    // object; the focus callback is asked again for every item.
    const AmbienteImpostos& amb = ambienteImpostos();
    e_.especieDocumento = amb.especieDocumento;
    e_.substituicaoGenerica = amb.substituicaoGenerica;
}

void EntradasDocumento::natureza(std::optional<NaturezaImposto>& alvo, std::optional<std::pair<int, QString>>& posta,
                                 int cfop, const QString& complemento)
{
    // Only a nature found is kept: a missing one is looked for again, as a
    // single item's entry would.
    if (alvo && posta && posta->first == cfop && posta->second == complemento)
        return;
    alvo = documento_.cache->natureza(cfop, complemento);
    posta.emplace(cfop, complemento);
}

// Refills the same entry for each item and returns a reference to it, so the caller must finish
// with it or copy it before the next call. A null extension or product becomes a default one, with
// `produtoEncontrado` telling whether there was a product.
EntradaImpostosItem& EntradasDocumento::de(const ItemImposto& item, const ExtensaoImposto* extensao,
                                           const ProdutoImposto* produto, ProcuraAliqBase aliqBase)
{
    EntradaImpostosItem& e = e_;
    e.item = item;
    e.extensao = extensao ? *extensao : ExtensaoImposto{};
    e.produtoEncontrado = produto != nullptr;
    e.produto = produto ? *produto : ProdutoImposto{};
    e.aliqBase = std::move(aliqBase);
    // The deposit is looked up only for branches of tax type "DP".
    if (e.filial.tipoTributo == QLatin1String("DP"))
        e.deposito = documento_.cache->deposito(contexto().FilialAtual, e.item.codDeposi);
    // Two natures are needed: the one cfopDoItem resolves from item and header, and the one of the
    // item's own CFOP. They may differ, and each has its own memory of what was last looked up.
    const auto [cfop, complemento] = cfopDoItem(e.item, e.cabecalho);
    natureza(e.natureza, natureza_, cfop, complemento);
    // An item without its own nature has no row of it (no CFOP is 0).
    if (e.item.natOper != 0) {
        natureza(e.naturezaItem, naturezaItem_, e.item.natOper, e.item.complNatOp);
    } else {
        // Both are cleared so that the previous item's nature does not carry over to an item that
        // has none.
        e.naturezaItem.reset();
        naturezaItem_.reset();
    }
    const AmbienteImpostos& amb = ambienteImpostos();
    e.gravarItemComFoco = amb.gravarItemComFoco && amb.gravarItemComFoco();
    return e;
}

EntradaImpostosItem leEntradaImpostosItem(const DocumentoImpostos& documento, ItemImposto item,
                                          std::optional<ExtensaoImposto> extensao, std::optional<ProdutoImposto> produto,
                                          ProcuraAliqBase aliqBase)
{
    EntradasDocumento entradas(documento);
    // Moving the entry out is possible because `entradas` serves this one item and ends here.
    return std::move(entradas.de(item, extensao ? &*extensao : nullptr, produto ? &*produto : nullptr, std::move(aliqBase)));
}

// Values the current item and writes the outcome. The item row must already be in edit or insert,
// since only the extension and header are put into edit here.
void CalculaImpostosItem()
{
    TDMMovPed& m = mp();
    emEdicao(m.TNotai_3);
    const ResultadoImpostosItem r = calculaImpostosItem(leEntradaImpostosItem());
    // Nothing of the previous item carries into this one, even when this one
    // is not valued.
    valoresImpostoItem() = r.valores;
    grava(m.TNotai, r.item);
    grava(m.TNotai_3, r.extensao);
    if (!r.cabecalho.vazio()) {
        emEdicao(m.TNotas);
        grava(m.TNotas, r.cabecalho);
    }
    for (const QString& mensagem : r.mensagens)
        dialogos().mostra(mensagem);
    // Runs last, so an import valuation set as this hook finds the general values already written
    // and its own fields go over them.
    if (r.importacao && ambienteImpostos().importacaoItem)
        ambienteImpostos().importacaoItem();
}

// Must follow the valuation of the same item, because the ICMS code comes from the shared values
// and not from the row. A product that is not found counts as zero cost.
void CustoItemNota()
{
    TDMMovPed& m = mp();
    const Moeda custo = posicionaProduto(in(m.TNotai, "Cod_Reduz")) ? mo(m.TEstProma, "ULTIMOCUST") : Moeda();
    grava(m.TNotai, custoItemNota(mo(m.TNotai, "QUANTIDADE"), custo, valoresImpostoItem().cstIcmsCalculado,
                                  QDate::currentDate()));
}

void CalculaPisItem() { contribuicao(contribuicaoPis()); }

void CalculaCofinsItem() { contribuicao(contribuicaoCofins()); }

void CalculaIssqnItem(Moeda base)
{
    TDMMovPed& m = mp();
    emEdicao(m.TNotai_3);
    const NaturezaImposto n = naturezaDoItem(m.TNotai);
    gravaEscrita(calculaIssqn({base, mo(m.TNotas, "PERC_ISSQN"), n.servicos, n.issqn, tx(m.TNotai_3, "IssqnRetido")}));
}

void CalculaCreditoSimplesItem(Moeda base)
{
    TDMMovPed& m = mp();
    emEdicao(m.TNotai_3);
    // A reference into the current cache, good for as long as the header's key fields do not
    // change, so it is used at once and not kept.
    const FilialImposto& f = CacheImpostosDocumento::atual()->filial();
    gravaEscrita(calculaCreditoSimples({base, f.simples, f.crt, naturezaDoItem(m.TNotai).icmsSimples,
                                        mo(m.TNotai_3, "CSOSN_pCredSN"), tx(m.TNotai, "SIT_TRIBUT"),
                                        mo(m.TNotai, "Bt_Substit")}));
}

// Works out substitution on bases given by the caller and stores the outcome in both the rows and
// the shared values. The shared pair is zeroed first, so the previous item's figures are gone
// before the calculation starts.
void CalculaIcmsSubstItem(Moeda baseSubstituicao, Moeda basePropria)
{
    TDMMovPed& m = mp();
    ValoresImpostoItem& v = valoresImpostoItem();
    v.baseSubstituicaoItem = v.valorSubstituicaoItem = Moeda();
    const int codReduz = in(m.TNotai, "Cod_Reduz");
    std::optional<ProdutoImposto> produto;
    if (posicionaProduto(codReduz))
        produto = leProduto(m.TEstProma);
    const ItemImposto item = leItem(m.TNotai);
    const CabecalhoImposto cab = leCabecalho(m.TNotas);
    const auto [cfop, complemento] = cfopDoItem(item, cab);
    EntradaSubstituicao e;
    e.baseSubst = baseSubstituicao;
    e.basePropria = basePropria;
    // Points to the local copy, which must outlive the calculation; null says the product was not
    // found.
    e.produto = produto ? &*produto : nullptr;
    e.cliente = leCliente(m.TClifor);
    e.estado = leEstado();
    e.aliqBase = procuraAliqBase(codReduz);
    e.sitTributItem = item.sitTribut;
    // The item's own nature goes in whole, while of the one resolved by cfopDoItem only the ICMS
    // flag is passed.
    e.naturezaItem = naturezaDoItem(m.TNotai);
    e.icmsNaturezaMotor = CacheImpostosDocumento::atual()->natureza(cfop, complemento).value_or(NaturezaImposto{}).icms;
    e.tipoNotaCabecalho = cab.tipoNota;
    e.quantidade = item.quantidade;
    e.precoUnit = item.precoUnit;
    const ResultadoSubstituicao r = calculaIcmsSubst(e);
    // The item row is put into edit only when there is something to write, so a calculation
    // without item fields leaves its state alone.
    if (!r.escrita.item.vazio())
        emEdicao(m.TNotai);
    gravaEscrita(r.escrita);
    v.baseSubstituicaoItem = r.base;
    v.valorSubstituicaoItem = r.valor;
    if (r.cst30)
        v.cstIcmsCalculado = codigoTributo(produto->sitTribut, "30");
}

// Returns the code through `codigo` and writes no field. It may move the product cursor, and a
// product that is not found gives an empty origin.
void CstIpiItem(int cfop, QString& codigo)
{
    TDMMovPed& m = mp();
    codigo = cstIpi(cfop, naturezaDoItem(m.TNotai).ipi, origemDoProduto(in(m.TNotai, "Cod_Reduz")));
}

} // namespace krav
