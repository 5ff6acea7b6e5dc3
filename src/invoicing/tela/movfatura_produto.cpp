// The invoice screen's product search panel, the product entry of the item,
// the item fields' exits and the header's nature exits.

#include "invoicing/tela/movfatura_logica.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/campo_moeda.h"
#include "data/modulos/apoio_modulos.h"
#include "data/modulos/dm_movped.h"
#include "data/resultado.h"
#include "invoicing/itens/preco_comissao.h"
#include "products/regioes_tamanhos.h"
#include "services/registro.h"
#include "core/caminhos.h"
#include "ui/TfoConfigOrdemCampos.h"
#include "ui/campo_dados.h"
#include "print/layouts.h"

#include <QSqlQuery>
#include <initializer_list>

namespace krav {

// Carries a product from the search grid into the invoice item being edited and revalues that item
// as the clerk leaves its fields. The search moves dm_.TEstProma, product entry copies that
// cursor's current row into TNotai and its extension TNotai_3, and the price choice and field
// exits then adjust price, commission, quantity and nature. The steps share cursors, so moving
// TEstProma or TNatuOper changes what a later step reads. RecalculaImpostosItem is raised by
// product entry and cleared when the item is valued. Exits that return false have refused the
// value. The screen is reached through tela_, and the windowless screen here just records some of
// those calls as text.
void TelaMovFaturaSemJanela::escolhePrecoItem(int entrada) { chamadas << QStringLiteral("preco %1").arg(entrada); }
void TelaMovFaturaSemJanela::focaCampoItem(const QString& campo) { chamadas << QStringLiteral("foco ") + campo; }

// Must run before garanteTabela is asked for either table, as colorETamanho does.
void registraCoresETamanhos()
{
    // The initialiser of a function static runs once per process, even with concurrent callers, so
    // later calls cost one test.
    static const bool feito = [] {
        defineSeAusente(tabelaCompacta(QStringLiteral("Cores"), QStringLiteral("Codigo:I;Descricao:S30"), QStringLiteral("Codigo")));
        defineSeAusente(tabelaCompacta(QStringLiteral("Tamanhos"), QStringLiteral("Codigo:I;Tamanho:S4"), QStringLiteral("Codigo")));
        return true;
    }();
    (void)feito;
}

namespace {

// Active is tested first, so State is asked of open cursors only. A row merely being browsed does
// not count: the writes in this code are made only in insert or edit state.
bool editando(DataSet& t) { return t.Active() && (t.State() == dsInsert || t.State() == dsEdit); }

// The names below are spelt in the code: the cursor finds them among the
// names it found lately without making a text of them.
QString texto(DataSet& t, const char* campo)
{
    // A column the cursor lacks and an empty column both come back as empty text, so callers
    // cannot tell them apart.
    Field* f = t.FindField(campo);
    return f ? f->AsString().trimmed() : QString();
}

// A missing field yields a default Moeda, the same value JvXPButton1Click takes to mean that
// nothing was entered.
Moeda valor(DataSet& t, const char* campo)
{
    Field* f = t.FindField(campo);
    return f ? leMoeda(*f) : Moeda();
}

/// The product's lists and commissions as committed now (one keyed row):
/// an item priced while another station alters them takes the new values.
struct PrecosProduto {
    // Indexed by the number in the column name: lista[2] is LISTA2 and slot 0 stays unused.
    Moeda lista[11];
    QVariant comissao[11];
};
// Reads by the Filial and Cod_Reduz of the cursor's current row, so the cursor must already stand
// on the product. If the row is gone from the table, the result holds default prices and null
// commissions, not an error.
PrecosProduto precosProduto(Table& produtos)
{
    PrecosProduto r;
    QStringList colunas;
    // Price and commission columns alternate, which the positions in the reading loop rely on:
    // LISTA3 is column 2 * (3 - 1) = 4 and PER_COMIS3 is column 5.
    for (int k = 1; k <= 10; ++k)
        colunas << QStringLiteral("LISTA%1").arg(k) << QStringLiteral("PER_COMIS%1").arg(k);
    QSqlQuery q = produtos.banco().executa(
        QStringLiteral("SELECT %1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?").arg(colunas.join(QLatin1String(", "))),
        {produtos[QStringLiteral("Filial")].Value(), produtos[QStringLiteral("Cod_Reduz")].Value()});
    if (!q.next())
        return r;
    for (int k = 1; k <= 10; ++k) {
        r.lista[k] = Moeda::deDouble(q.value(2 * (k - 1)).toDouble());
        r.comissao[k] = q.value(2 * (k - 1) + 1);
    }
    return r;
}


} // namespace

bool MovFaturaLogica::itemEmEdicao() { return editando(dm_.TNotai); }

// Returns the extension row belonging to the current item, already in edit or insert state. A row
// found in edit is handed back without comparing its key with the item's, so the extension has to
// be saved or cancelled together with its item before another item begins.
Table& MovFaturaLogica::extensaoItem()
{
    Table& i = dm_.TNotai;
    Table& ext = dm_.TNotai_3;
    if (!ext.Active())
        ext.Open();
    if (!editando(ext)) {
        // The order matters twice: FindKey takes the values by position, and the append below
        // pairs them by position with the names from CamposDocumento followed by Num_Item.
        const QVariantList chave{i[QStringLiteral("Filial")].Value(), i[QStringLiteral("Num_Nota")].Value(),
                                 i[QStringLiteral("Tipo_Nota")].Value(), i[QStringLiteral("Cod_Clifor")].Value(),
                                 i[QStringLiteral("DT_ENTRADA")].Value(), i[QStringLiteral("Num_Item")].Value()};
        if (ext.FindKey(chave))
            ext.Edit();
        else {
            ext.Append();
            const QStringList campos = DMMovPed().CamposDocumento().split(QLatin1Char(';')) << QStringLiteral("Num_Item");
            // Stops at the shorter of the two lists, so a name without a value is left unset.
            for (int k = 0; k < campos.size() && k < chave.size(); ++k)
                ext[campos[k]].SetValue(chave[k]);
        }
    }
    return ext;
}

// The flag is cleared even when no calculation callback is installed.
void MovFaturaLogica::valoraItem()
{
    if (calculaImpostosItem)
        calculaImpostosItem();
    RecalculaImpostosItem = false;
}

// ---- the search panel --------------------------------------------------------------------------

namespace {
/// The search grid reads the columns it shows and a screenful of rows per
/// seek; product entry reads the rest of the chosen row when it needs it
/// (the fields it reads join the page's columns from then on).
void preparaPesquisa(Table& p)
{
    // Runs at every keystroke, so a list already set ends it at once. This also keeps a list that
    // has since gained product entry's columns from being set anew.
    if (!p.CamposLidos().isEmpty())
        return;
    p.SetCamposLidos({QStringLiteral("NOME1"), QStringLiteral("UNID_PAD"), QStringLiteral("REFERENCIA"), QStringLiteral("RefFornec"),
                      QStringLiteral("CLAS_FISC"), QStringLiteral("LISTA1")});
    p.SetPaginaInicial(LinhasGradePesquisaProduto);
}
} // namespace

namespace {
/// The first formula at or after a text, in the formula index: its text
/// depends on the engine only, built once for each.
const QString& sqlPrimeiraFormula(const Banco& b)
{
    // One slot for SQLite and one for any other engine, each filled at its first use.
    static QString feitas[2];
    QString& sql = feitas[b.motor() == Motor::SQLite ? 0 : 1];
    if (sql.isEmpty()) {
        const QString expr = expressaoOrdem(b, b.nomeSql(QStringLiteral("Formula")), TipoCampo::String, true, true);
        // QString::arg replaces every %1, so the selected, compared and sorted expressions are the
        // same text. They have to stay identical for the formula index to serve both the
        // comparison and the order.
        sql = QStringLiteral("SELECT Cod_Reduz, %1 FROM Estproma WHERE Filial = ? AND %1 >= ? ORDER BY Filial, %1, Cod_Reduz LIMIT 1")
                  .arg(expr);
    }
    return sql;
}
} // namespace

void MovFaturaLogica::ComboBoxOrdemChange(int entrada)
{
    preparaPesquisa(dm_.TEstProma);
    // An entry outside the list, such as -1 for no selection, falls back to the first order.
    if (entrada < 0 || entrada >= entradasOrdemPesquisa().size())
        entrada = 0;
    // Stored before the index is changed, because EditPesqChange reads it both to interpret the
    // typed text and to open the cursor if it is still closed.
    OrdemPesquisa = static_cast<OrdemPesquisaItens>(entrada);
    TrocaIndiceTabela(dm_.TEstProma, indiceOrdemPesquisa(OrdemPesquisa));
    tela_.focaCampoItem(QStringLiteral("EditPesq"));
}

// True means that the cursor was sent looking, not that the text was matched exactly: the code and
// plain text orders stop at the nearest row. Only the formula order demands that the row found
// begin with the text.
bool MovFaturaLogica::EditPesqChange(const QString& digitado)
{
    if (digitado.isEmpty())
        return false;
    Table& p = dm_.TEstProma;
    preparaPesquisa(p);
    // Choosing the index also opens a cursor that is still closed, so a search works before any
    // order has been picked.
    if (!p.Active() && !TrocaIndiceTabela(p, indiceOrdemPesquisa(OrdemPesquisa)))
        return false;
    const int filial = contexto().FilialAtual;
    if (OrdemPesquisa == OrdemPesquisaItens::Formula) {
        // The first formula at or after the text, without regard to case,
        // in the formula index (one seek); it must start with the text. The
        // statement is the same at every keystroke: kept prepared.
        Banco& b = p.banco();
        const QString& sql = sqlPrimeiraFormula(b);
        // startsWith is case sensitive, so the typed text must be in the same upper case as the
        // index expression. Typing "ab1" looks for "AB1": a first hit of "AB15" is accepted, while
        // "AC0" means no formula starts with the text and the grid stays put.
        const QString prefixo = digitado.toUpper();
        Resultado q = rodaPreparada(b, sql, {filial, prefixo});
        if (!q.proxima() || !q.valor(1).toString().startsWith(prefixo))
            return false;
        // Copied out before the result is closed on the next line.
        const QVariant codigo = q.valor(0);
        q.fecha();
        // The order stands on the primary key: the seek to the code reads
        // the grid's page with it.
        if (!p.IndexName().isEmpty())
            return p.Locate(QStringLiteral("Filial;Cod_Reduz"), {filial, codigo});
        // Reached only when no secondary index is set. Under another index these two values would
        // be taken for a different key, which is why that case goes through Locate with the field
        // names.
        p.FindNearest({filial, codigo});
        return true;
    }
    QVariant chave = digitado;
    if (OrdemPesquisa == OrdemPesquisaItens::Codigo) {
        // The typed text may carry a colour and a size besides the product. Those two go to the
        // item here, while the product itself is written only by DBEditCodReduzChange.
        const CodigoDigitado c = leCodigoDigitado(digitado, contexto().FatModNf);
        if (!c.produto)
            return false; // not a number: the grid stays where it was
        colorETamanho(c);
        chave = *c.produto;
    }
    // The key is given by position, so the index in force must start with Filial followed by the
    // column of the chosen order.
    p.FindNearest({filial, chave});
    return true;
}

// Looks both codes up by number and writes them in different forms: the colour as its code, into
// Cod_Deposi, and the size as its text, into TAMANHO. A size typed as "03" is looked up as Codigo
// 3 and the item gets that row's Tamanho. Unknown codes are reported even when no item is being
// edited, but the item is written only in edit.
void MovFaturaLogica::colorETamanho(const CodigoDigitado& c)
{
    if (c.cor.isEmpty() && c.tamanho.isEmpty())
        return;
    registraCoresETamanhos();
    Banco& b = dm_.TEstProma.banco();
    const auto busca = [&](const char* tabela, const char* campo, const QString& codigo) {
        bool ok = false;
        const int n = codigo.toInt(&ok);
        // A code that is not a number gives the same null as a code missing from the table, so
        // both end in the same message.
        if (!ok)
            return QVariant();
        b.garanteTabela(QString::fromLatin1(tabela));
        // Table and column names come from the literals passed below, and the typed code is bound
        // as a parameter.
        return b.escalar(QStringLiteral("SELECT %1 FROM %2 WHERE Codigo = ?").arg(QLatin1String(campo), QLatin1String(tabela)), {n});
    };
    if (!c.cor.isEmpty()) {
        const QVariant cor = busca("Cores", "Codigo", c.cor);
        if (cor.isNull())
            dialogos().mostra(QStringLiteral("Cor: ") + c.cor + QStringLiteral(" - Não encontrada no cadastro."));
        else if (itemEmEdicao())
            dm_.TNotai[QStringLiteral("Cod_Deposi")].SetValue(cor);
    }
    if (!c.tamanho.isEmpty()) {
        const QVariant tam = busca("Tamanhos", "Tamanho", c.tamanho);
        if (tam.isNull())
            dialogos().mostra(QStringLiteral("Tamanho: ") + c.tamanho + QStringLiteral(" Não encontrado no cadastro."));
        else if (itemEmEdicao())
            dm_.TNotai[QStringLiteral("TAMANHO")].SetAsString(tam.toString());
    }
}

void MovFaturaLogica::EditPesqExit()
{
    if (!ListaPrecosFaturamentoPadrao.isEmpty()) {
        bool ok = false;
        // The setting begins with a list number counted from 1, while the price box counts from 0.
        // A text starting with "03" selects entry 2, which ComboBox2Change prices from LISTA3.
        const int n = ListaPrecosFaturamentoPadrao.left(2).trimmed().toInt(&ok);
        if (ok && n >= 1) {
            tela_.escolhePrecoItem(n - 1);
            ComboBox2Change(n - 1);
        }
    }
    // Comes after the default list so that it has the last word: entry 1 is priced from LISTA2.
    if (contexto().FatModNf == 207 && dm_.TNotas.Active() && dm_.TNotas[QStringLiteral("Est_Hist")].AsInteger() == 69) {
        tela_.escolhePrecoItem(1);
        ComboBox2Change(1);
    }
}

// ---- product entry ----------------------------------------------------------------------------

namespace {
/// A field named in the code, found once per cursor and field list: the
/// entry asks for some thirty names at every keystroke of the search. The
/// cursor's field generation says when the field list may have changed
/// (a cursor made again at the same address has a new one).
class CampoFixo {
public:
    // The pointer is kept, not the characters, so the name must outlive the object, as a string
    // literal does.
    explicit CampoFixo(const char* nome) : nome_(nome) {}
    Field* em(DataSet& d)
    {
        // The address alone is not enough, since a new cursor may reuse it, hence the generation.
        // A null result is remembered as well, so an absent field is not sought again until the
        // generation changes.
        if (ds_ != &d || geracao_ != d.geracaoCampos()) {
            f_ = d.FindField(nome_);
            ds_ = &d;
            geracao_ = d.geracaoCampos();
        }
        return f_;
    }
    /// As the cursor's operator[]: a field the cursor lacks is its error.
    Field& de(DataSet& d)
    {
        if (Field* f = em(d))
            return *f;
        return d.FieldByName(nome_);
    }

private:
    const char* nome_;
    DataSet* ds_ = nullptr;
    quint64 geracao_ = 0;
    Field* f_ = nullptr;
};

// Each name has one entry per cursor it is read from, even where the name repeats, as Cod_Reduz
// does for product and item. Sharing an entry between two cursors would repeat the lookup at each
// switch.
struct CamposEntrada {
    // the product
    CampoFixo codReduz{"Cod_Reduz"}, percPis{"PercPis"}, percCofins{"PercCofins"}, gtin{"GTIN_cEAN"}, producao{"Producao"},
        substTrib{"SUBST_TRIB"}, multiplicador{"Multiplicador"}, perComis1{"PER_COMIS1"}, unidPad{"UNID_PAD"}, nome1{"NOME1"},
        clasFisc{"CLAS_FISC"}, cListServ{"CListServ"}, issqnRetido{"IssqnRetido"};
    // the item and its extension
    CampoFixo itemCodReduz{"Cod_Reduz"}, itemNatOper{"Nat_Oper"}, itemComplNatOp{"ComplNatOp"}, itemSitTribut{"SIT_TRIBUT"},
        itemPerComis1{"Per_Comis1"}, itemUnidPad{"Unid_Pad"}, itemDescrProd{"DESCR_PROD"};
    CampoFixo extPercPis{"PercPis"}, extPercCofins{"PercCofins"}, extGtin{"GTIN_cEAN"}, extNcm{"Ncm"}, extCListServ{"CListServ"},
        extIssqnRetido{"IssqnRetido"};
    // the header, its nature and the client's state
    CampoFixo natOper{"Nat_Oper"}, complNatOp{"COMPLNATOP"}, codClifor{"Cod_Clifor"};
    CampoFixo natCodNatOpe{"Cod_NatOpe"}, natComplNatOp{"COMPLNATOP"}, natSubst{"Nat_Subst"}, natComplSubst{"ComplSubst"},
        natIssqn{"ISSQN"};
    CampoFixo estEstado{"ESTADO"}, estSubstTrib{"Subst_Trib"};
};
// Entries hold raw Field pointers and change as they are used, so each thread has its own set and
// needs no lock.
CamposEntrada& camposEntrada()
{
    thread_local CamposEntrada c;
    return c;
}

QString texto(CampoFixo& c, DataSet& t)
{
    Field* f = c.em(t);
    return f ? f->AsString().trimmed() : QString();
}
// Only a truly empty text becomes null. A single blank is kept, which product entry uses to store
// a blank complement.
QVariant textoOuNulo(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
// Null stands for a missing field as well as an empty text. Unlike texto, it does not trim.
QVariant valorDe(CampoFixo& c, DataSet& t)
{
    Field* f = c.em(t);
    if (!f)
        return QVariant();
    // A text's value is its text, or none when empty: read from the row's
    // page as it stands, without decoding the cell into the row.
    const TipoCampo tipo = f->DataType();
    if (tipo == TipoCampo::String || tipo == TipoCampo::Memo)
        return textoOuNulo(f->AsString());
    return f->Value();
}
/// The search lands on product after product with the same values for
/// most of the item's fields: a value the item holds already is not
/// written again (nor are its boxes told again).
void poe(Field& f, const QVariant& v)
{
    if (!f.jaGuarda(v))
        f.SetValue(v);
}
/// Into a field `destino` has (the extension's catalogue holds only some
/// of the product's columns).
void copia(CampoFixo& c, DataSet& destino, const QVariant& v)
{
    if (Field* f = c.em(destino))
        poe(*f, v);
}
} // namespace

void MovFaturaLogica::DBEditCodReduzChange()
{
    Table& p = dm_.TEstProma;
    Table& i = dm_.TNotai;
    Table& n = dm_.TNotas;
    // Without a current product row and an item in edit there is nothing to copy from or to. Item
    // filling under PreenchendoItensPedido also goes past this method untouched.
    if (PreenchendoItensPedido || !p.Active() || p.IsEmpty() || !itemEmEdicao())
        return;
    CamposEntrada& c = camposEntrada();
    const int fat = contexto().FatModNf;
    // Each keystroke of the search moves the product: what does not depend
    // on it is read at the item's first product only.
    const bool primeiroProduto = !ProdutoEscolhido;
    // 1.
    ProdutoEscolhido = true;
    // Stays raised until valoraItem or ComboBox2Change values the item.
    RecalculaImpostosItem = true;
    poe(c.itemCodReduz.de(i), c.codReduz.de(p).Value());
    // 2. The extension row rides on the item: the item save writes it.
    Table& ext = extensaoItem();
    // A null PIS or COFINS rate leaves the extension's value as it is. The GTIN below is copied
    // even when null, so the code of a product tried before does not remain.
    if (const QVariant v = valorDe(c.percPis, p); !v.isNull())
        copia(c.extPercPis, ext, v);
    if (const QVariant v = valorDe(c.percCofins, p); !v.isNull())
        copia(c.extPercCofins, ext, v);
    copia(c.extGtin, ext, valorDe(c.gtin, p));
    // 3.
    const int cfopCab = int(c.natOper.de(n).AsInteger());
    const QString complCab = c.complNatOp.de(n).AsString();
    // The working pair starts as the header's and is changed by the steps below. The header's own
    // values are kept apart because the registry lookup and the rule for 150 start from them.
    int cfop = cfopCab;
    QString complemento = complCab;
    Table& nat = dm_.TNatuOper;
    if (!nat.Active())
        nat.Open();
    // A registry row once found is located again only when something moved
    // the registry off it; one not found is not sought again for the item.
    // The key is compared as it stands before a list is made of it.
    const auto posiciona = [primeiroProduto](RegistroDoItem& r, Table& t, const QString& campos,
                                             std::initializer_list<CampoFixo*> nomes, std::initializer_list<QVariant> valores) {
        // Tells whether the cursor already stands on the wanted row by comparing texts, so an
        // integer 5102 matches a field reading "5102". Names and values are paired by position and
        // must be equally many.
        const auto naLinha = [&] {
            if (t.IsEmpty())
                return false;
            auto v = valores.begin();
            for (CampoFixo* f : nomes)
                if (f->de(t).AsString() != (v++)->toString())
                    return false;
            return true;
        };
        const auto mesmaChave = [&] {
            // A record not yet filled has an empty key, so it differs here and leads to a search.
            if (r.chave.size() != qsizetype(valores.size()))
                return false;
            qsizetype k = 0;
            for (const QVariant& v : valores)
                if (r.chave[k++] != v)
                    return false;
            return true;
        };
        if (primeiroProduto || !mesmaChave()) {
            const QVariantList chave(valores);
            // The cursor is searched only if it is not already on the row, and a miss is stored
            // too, so it is not repeated for each product.
            r = {chave, naLinha() || t.Locate(campos, chave)};
        } else if (r.achou && !naLinha())
            r.achou = t.Locate(campos, r.chave);
        return r.achou;
    };
    const bool temNatureza = posiciona(naturezaDoItem_, nat, QStringLiteral("Cod_NatOpe;COMPLNATOP"),
                                       {&c.natCodNatOpe, &c.natComplNatOp}, {cfopCab, complCab});
    const QVariant codCliente = c.codClifor.de(n).Value();
    if (primeiroProduto || clienteDoItem_.codigo != codCliente) {
        // Recorded as not found before the query, so a missing client leaves state and
        // municipality empty and is not queried again until the next item or a change of client.
        clienteDoItem_ = {codCliente, false, {}, {}};
        QSqlQuery q = n.banco().executa(QStringLiteral("SELECT ESTADO, CodMunicipio FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                        {contexto().FilialAtual, codCliente});
        if (q.next())
            clienteDoItem_ = {codCliente, true, q.value(0).toString(), q.value(1).toString().trimmed()};
    }
    const QString uf = clienteDoItem_.uf;
    Table& est = dm_.TEstado;
    if (!est.Active())
        est.Open();
    // The state's flag is read only once its row has been located. A missing row or column counts
    // as no substitution.
    const bool estadoSt = posiciona(estadoDoItem_, est, QStringLiteral("ESTADO"), {&c.estEstado}, {uf}) && c.estSubstTrib.em(est) &&
                          c.estSubstTrib.em(est)->AsBoolean();
    const ProdutoCfop pc{texto(c.producao, p), texto(c.substTrib, p), [&] {
                             Field* f = c.multiplicador.em(p);
                             return f ? leMoeda(*f) : Moeda();
                         }()};
    // Zero when the header's nature is not registered, which switches off both substitution rules,
    // steps 4 and 7.
    const int natSubst = temNatureza ? int(c.natSubst.de(nat).AsInteger()) : 0;
    // 4.
    if (pc.substTrib == QLatin1String("S") && estadoSt && natSubst > 0) {
        // Product, state and nature must all agree. With a header nature of 5102 whose Nat_Subst
        // is 5405, the working CFOP becomes 5405, and the general rule below then starts from
        // 5405.
        cfop = natSubst;
        complemento = c.natComplSubst.de(nat).AsString();
    }
    // 5. and 6.
    if (fat == 150) {
        // This rule starts from the header's CFOP, and when it gives no result the outcome of step
        // 4 stands. The general branch instead continues from the working CFOP.
        if (const auto r = cfopProducao150(cfopCab, pc)) {
            cfop = r->cfop;
            if (r->complementoEmBranco)
                complemento = QStringLiteral(" ");
        }
    } else
        cfop = cfopProducaoGeral(cfop, pc);
    // 7.
    if (fat == 174 && pc.producao != QLatin1String("S") && pc.substTrib == QLatin1String("S") && natSubst != 0) {
        // Placed after the production rules so that it overrides them. Unlike step 4 it does not
        // consult the client's state, and it also sets the tax situation.
        cfop = natSubst;
        complemento = c.natComplSubst.de(nat).AsString();
        c.itemSitTribut.de(i).SetAsString(QStringLiteral("060"));
    }
    poe(c.itemNatOper.de(i), QVariant(qint64(cfop)));
    // An empty complement is stored as null, while the single blank set for 150 is stored as it
    // is.
    poe(c.itemComplNatOp.de(i), textoOuNulo(complemento));
    // 8.
    poe(c.itemPerComis1.de(i), c.perComis1.de(p).Value());
    // The boxes are bound to the item's fields: the values go into the
    // fields, or the boxes' next refresh would show them empty again.
    const QVariant unidade = valorDe(c.unidPad, p);
    const QVariant nome = valorDe(c.nome1, p);
    copia(c.itemUnidPad, i, unidade);
    copia(c.itemDescrProd, i, nome);
    // a text field's text is its value's (an empty one none)
    tela_.mostraUnidadeItem(unidade.toString());
    tela_.mostraDescricaoItem(nome.toString());
    ComporDescricaoItem();
    // 9.
    copia(c.extNcm, ext, valorDe(c.clasFisc, p));
    copia(c.extCListServ, ext, valorDe(c.cListServ, p));
    if (texto(c.issqnRetido, p) == QLatin1String("S")) {
        // Asked only for products marked S, which spares the other products a query at each
        // keystroke.
        const QVariant munFilial = n.banco().escalar(QStringLiteral("SELECT CodMunicipio FROM Filial WHERE Filial = ?"), {contexto().FilialAtual});
        const QString munCliente = clienteDoItem_.municipio;
        // Searches with the CFOP and complement settled by the steps above, not the header's. It
        // may leave TNatuOper on another row, which the check at the next product corrects.
        const bool tributada = nat.Locate(QStringLiteral("Cod_NatOpe;COMPLNATOP"), {cfop, complemento}) && texto(c.natIssqn, nat) == QLatin1String("T");
        if (munCliente != munFilial.toString().trimmed() && tributada)
            copia(c.extIssqnRetido, ext, QStringLiteral("S"));
    }
    // 10.
    if (fat == 10 || fat == 121 || fat == 126) {
        // For these three values the item starts from LISTA2 and PER_COMIS2, replacing the
        // commission written in step 8.
        i[QStringLiteral("PRECO_UNIT")].SetValue(p[QStringLiteral("LISTA2")].Value());
        i[QStringLiteral("Per_Comis1")].SetValue(p[QStringLiteral("PER_COMIS2")].Value());
        i[QStringLiteral("Lista3")].SetAsFloat(0);
        QList<double> descontos;
        // Here LISTA3 to LISTA10 are read as discount percentages, eight in all, to build the
        // entries of the price box. Entry -1 below means that none is chosen yet.
        for (int k = 3; k <= 10; ++k)
            descontos << p[QStringLiteral("LISTA%1").arg(k)].AsFloat();
        EntradasPrecoItem = entradasListaDesconto(descontos);
        EntradaPrecoItem = -1;
        tela_.precosDoItem(EntradasPrecoItem);
    }
}

// False means that Enter has not produced a product. An item that already has one, or is not open
// for editing, returns true and is left unchanged.
bool MovFaturaLogica::EnterPesquisaProduto()
{
    Table& i = dm_.TNotai;
    if (!itemEmEdicao() || PreenchendoItensPedido || i[QStringLiteral("Cod_Reduz")].AsInteger() != 0)
        return true;
    // The row shown selected is the one the clerk confirms: a code typed
    // that lands on the row already current moves nothing, and an empty
    // text leaves the grid where the last item put it.
    Table& p = dm_.TEstProma;
    if (!p.Active() || p.IsEmpty())
        return false;
    DBEditCodReduzChange();
    // Read back from the item because the call above returns nothing and may have left the item
    // without a code.
    return i[QStringLiteral("Cod_Reduz")].AsInteger() != 0;
}

void MovFaturaLogica::PTopPesquisaItensExit()
{
    const int fat = contexto().FatModNf;
    if (fat == 10 || fat == 172 || fat == 90 || !itemEmEdicao() || !dm_.TEstProma.Active() || dm_.TEstProma.IsEmpty())
        return;
    PrecoClienteProduto(dm_.TNotas[QStringLiteral("Cod_Clifor")].AsInteger(), dm_.TEstProma[QStringLiteral("Cod_Reduz")].AsInteger());
    // Passes the current entry again, so that the item is priced afresh from its list.
    if (fat == 47)
        ComboBox2Change(EntradaPrecoItem);
}

// ---- item fields ---------------------------------------------------------------------------------

void MovFaturaLogica::ComboBox2Change(int entrada)
{
    // Remembered before the guard, since Dbe_Itens_PrecoExit uses it to find the list price to
    // compare with.
    EntradaPrecoItem = entrada;
    Table& p = dm_.TEstProma;
    Table& i = dm_.TNotai;
    if (!itemEmEdicao() || !p.Active() || p.IsEmpty())
        return;
    const int fat = contexto().FatModNf;
    const PrecosProduto pp = precosProduto(p);
    // Starting from the item's own values means that, outside the discount group, an entry beyond
    // 0 to 5 writes back the price and commission already there.
    Moeda preco = leMoeda(i[QStringLiteral("PRECO_UNIT")]);
    QVariant comissao = i[QStringLiteral("Per_Comis1")].Value();
    double percentual = 0;
    if (fat == 10 || fat == 121 || fat == 126) {
        // Entries 1 to 8 stand for LISTA3 to LISTA10, so entry 3 takes its commission from
        // PER_COMIS5. The price is always worked from LISTA2. Entry 0, or a box not yet filled,
        // takes plain LISTA2 with no discount.
        if (entrada >= 1 && entrada <= 8 && entrada < EntradasPrecoItem.size()) {
            percentual = percentualDaEntrada(EntradasPrecoItem[entrada]);
            preco = precoComDesconto(pp.lista[2], percentual, i[QStringLiteral("DifIcms")].AsFloat());
            comissao = pp.comissao[entrada + 2];
        } else {
            preco = pp.lista[2];
            comissao = pp.comissao[2];
        }
    } else if (entrada >= 0 && entrada <= 5) {
        // Entry 0 is LISTA1 with PER_COMIS1, and entry 5 is LISTA6 with PER_COMIS6.
        preco = pp.lista[entrada + 1];
        comissao = pp.comissao[entrada + 1];
    }
    gravaMoeda(i[QStringLiteral("PRECO_UNIT")], preco);
    // On the item, Lista3 holds the discount percentage applied, not a price, and is 0 when there
    // was none.
    i[QStringLiteral("Lista3")].SetAsFloat(percentual);
    i[QStringLiteral("Per_Comis1")].SetValue(comissao);
    gravaMoeda(i[QStringLiteral("Lista2")], pp.lista[2]);
    // An item priced at zero is not sent to the tax calculation, yet the flag is cleared all the
    // same.
    if (preco != Moeda() && calculaImpostosItem)
        calculaImpostosItem();
    RecalculaImpostosItem = false;
}

bool MovFaturaLogica::Dbe_Itens_PrecoExit()
{
    Table& p = dm_.TEstProma;
    Table& i = dm_.TNotai;
    if (!itemEmEdicao())
        return true;
    const Moeda preco = leMoeda(i[QStringLiteral("PRECO_UNIT")]);
    // With no list entry chosen, or no product row, the price typed serves as its own list price.
    const Moeda lista = (EntradaPrecoItem >= 0 && EntradaPrecoItem <= 5 && p.Active() && !p.IsEmpty())
                            ? precosProduto(p).lista[EntradaPrecoItem + 1]
                            : preco;
    const int vendedor = dm_.TNotas[QStringLiteral("Cod_Vend1")].AsInteger();
    if (vendedor > 0 && ControlarDescontoItemPercVendedor) {
        const QVariant desc = i.banco().escalar(QStringLiteral("SELECT Desconto FROM Vendedor WHERE Filial = ? AND Cod_Vende = ?"),
                                                {contexto().FilialAtual, vendedor});
        // A seller who is not registered gives null, which counts as a discount of 0.
        const Moeda minimo = precoMinimo(lista, desc.toDouble());
        if (preco < minimo) {
            dialogos().mostra(mensagemPrecoMinimo(lista, preco, minimo));
            // With no password callback installed the price is refused. A refusal returns before
            // the item is valued and puts the focus back on the price.
            if (!autorizaSenha || !autorizaSenha(122)) {
                dialogos().mostra(QStringLiteral("Digite o valor do produto novamente..."));
                tela_.focaCampoItem(QStringLiteral("PRECO_UNIT"));
                return false;
            }
        }
    }
    valoraItem();
    return true;
}

bool MovFaturaLogica::Dbe_Itens_QuantidadeExit()
{
    Table& p = dm_.TEstProma;
    if (contexto().FatModNf == 7 && itemEmEdicao() && p.Active() && !p.IsEmpty()) {
        const QString nivel = texto(p, "Nivel1");
        // Only levels 00 and 02 produce a message, and the message doubles as the condition for
        // asking the password. Other levels go straight to valuation.
        const QString msg = nivel == QLatin1String("00")   ? QStringLiteral("O produto selecionado é produto pronto.")
                            : nivel == QLatin1String("02") ? QStringLiteral("O produto selecionado é matéria prima.")
                                                           : QString();
        if (!msg.isEmpty()) {
            dialogos().mostra(msg);
            if (!autorizaSenha || !autorizaSenha(208)) {
                // A refusal clears the quantity and sends the clerk back to the search, so that
                // another product can be chosen.
                dm_.TNotai[QStringLiteral("QUANTIDADE")].SetAsFloat(0);
                tela_.focaCampoItem(QStringLiteral("EditPesq"));
                return false;
            }
        }
    }
    valoraItem();
    return true;
}

// Takes the packaging off Quantidade2 to get QUANTIDADE: 100 with 4 volumes of 0.5 each gives 98.
// An unregistered packaging weighs 0, so the quantity then equals Quantidade2. If volumes,
// packaging code or Quantidade2 is not positive, the quantity is left as typed.
void MovFaturaLogica::pesoLiquido43()
{
    Table& i = dm_.TNotai;
    if (contexto().FatModNf != 43 || !itemEmEdicao())
        return;
    const Moeda volumes = leMoeda(i[QStringLiteral("Qt_Volumes")]), q2 = leMoeda(i[QStringLiteral("Quantidade2")]);
    const int embal = i[QStringLiteral("Cod_Embal")].AsInteger();
    if (volumes <= Moeda() || embal <= 0 || q2 <= Moeda())
        return;
    const QVariant peso = i.banco().escalar(QStringLiteral("SELECT Peso_Embal FROM Embalage WHERE Codigo = ?"), {embal});
    gravaMoeda(i[QStringLiteral("QUANTIDADE")], q2 - Moeda::deDouble(peso.toDouble()) * volumes);
}

void MovFaturaLogica::Dbe_Itens_Quantidade2Exit()
{
    // QUANTIDADE has to be settled before Dbe_Itens_QuantidadeExit runs, because that call checks
    // and values the item.
    pesoLiquido43();
    if (contexto().FatModNf == 172 && itemEmEdicao())
        dm_.TNotai[QStringLiteral("QUANTIDADE")].SetValue(dm_.TNotai[QStringLiteral("Quantidade2")].Value());
    Dbe_Itens_QuantidadeExit();
}

void MovFaturaLogica::Dbe_Itens_VolumesExit() { pesoLiquido43(); }

// On success TNatuOper is left on the row found, and DbeNaturezaNotaExit reads the nature's other
// fields from there.
bool MovFaturaLogica::naturezaCadastrada(const QVariant& cfop, const QVariant& complemento)
{
    Table& nat = dm_.TNatuOper;
    if (!nat.Active())
        nat.Open();
    if (nat.Locate(QStringLiteral("Cod_NatOpe;COMPLNATOP"), {cfop, complemento}))
        return true;
    dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: ") + cfop.toString() + QLatin1Char('-') +
                      complemento.toString());
    return false;
}

bool MovFaturaLogica::DBEdit46Exit()
{
    Table& i = dm_.TNotai;
    if (!itemEmEdicao())
        return true;
    const QString cfop = i[QStringLiteral("Nat_Oper")].AsString().trimmed();
    // Only the first digit must agree with the header: 5405 under a header of 5102 passes, while
    // 6102 is refused.
    if (cfop.left(1) != dm_.TNotas[QStringLiteral("Nat_Oper")].AsString().trimmed().left(1)) {
        dialogos().mostra(QStringLiteral("UF da CFOP difere da CFOP do cabeçalho"));
        tela_.focaCampoItem(QStringLiteral("Nat_Oper"));
        return false;
    }
    return DBEdit49Exit();
}

// Code and complement are checked as a pair, so a wrong complement also sends the focus to
// Nat_Oper. The item is valued only once the pair is registered.
bool MovFaturaLogica::DBEdit49Exit()
{
    Table& i = dm_.TNotai;
    if (!itemEmEdicao())
        return true;
    if (!naturezaCadastrada(i[QStringLiteral("Nat_Oper")].Value(), i[QStringLiteral("ComplNatOp")].Value())) {
        tela_.focaCampoItem(QStringLiteral("Nat_Oper"));
        return false;
    }
    valoraItem();
    return true;
}

// Expects an entry built by entradasCstIcms, whose first three characters are the origin digit and
// the two of the situation code.
void MovFaturaLogica::DblCstIcmsItemClick(const QString& entrada)
{
    // The tax engine's working value: the item save stamps it into the
    // item's SIT_TRIBUT unless the item is valued again first.
    CstIcmsItem = entrada.left(3);
    valoresImpostoItem().cstIcmsCalculado = CstIcmsItem;
}

// Joins each origin with each situation. For a valor of "60" whose texto is "60 - X", origin 0
// gives "060 Nacional - X": mid(2) drops the code that the texto repeats.
QStringList MovFaturaLogica::entradasCstIcms()
{
    static const char* const origens[] = {"Nacional", "Estrangeira Imp. direta", "Estrangeira Merc. interno"};
    QStringList r;
    for (int o = 0; o < 3; ++o)
        for (const OpcaoFixa& s : opcoesCstIcms())
            r << QString::number(o) + s.valor.toString() + QLatin1Char(' ') + QString::fromLatin1(origens[o]) +
                     s.texto.mid(2);
    return r;
}

// Only shows the calculated weight and writes nothing to the note or the item. Both header totals
// must be filled in before the clerk is asked for a value.
void MovFaturaLogica::JvXPButton1Click()
{
    Table& n = dm_.TNotas;
    const Moeda despesa = valor(n, "Desp_Aduaneira"), peso = valor(n, "PESO_LIQUI");
    if (despesa == Moeda()) {
        dialogos().erro(QStringLiteral("Não foi informado valor de despesa aduaneira total da importação, no cabeçalho da nota!"));
        return;
    }
    if (peso == Moeda()) {
        dialogos().erro(QStringLiteral("Não foi informado peso liquido total da nota, no cabeçalho!"));
        return;
    }
    dialogos().informa(QStringLiteral(
        "Este teste tem o objetivo de calcular o peso liquido deste item : \n\nInforme na tela a seguir o valor de despesa "
        "aduaneira do item\nEm seguida, o sistema executa o calculo do peso liquido do itemde acordo com o percentual que a "
        "despesa aduaneira dele foi informada perante o total de desp. aduaneira da nota fiscal"));
    Table& i = dm_.TNotai;
    const auto resposta = dialogos().entrada(QStringLiteral("Desp. aduaneira deste item"), QStringLiteral("Valor :"),
                                             FloatToStr(valor(i, "Desp_Aduaneira").paraDouble()), false);
    if (!resposta)
        return;
    const Moeda quantidade = valor(i, "QUANTIDADE");
    if (quantidade == Moeda()) {
        dialogos().erro(QStringLiteral("Informe a quantidade do item antes de calcular o peso liquido."));
        return;
    }
    // The zero checks above must stay ahead of this call, since its result is dereferenced without
    // a further test.
    const auto unidade = pesoLiquidoPorUnidade(despesa, peso, StrToCurr(*resposta), quantidade);
    dialogos().informa(QStringLiteral("O peso liquido do produto deve ser de ") + FloatToStr(unidade->paraDouble()));
}

void MovFaturaLogica::ConfigurarOrdemdosCampos1Click()
{
    // The tab order is applied again only when the dialog reports a change by returning true.
    if (ConfiguraOrdemTabulacao(OrdemItens, DiretorioIni()))
        ConfigTabOrderItens();
}

// ---- header fields --------------------------------------------------------------------------------

bool MovFaturaLogica::DbeNaturezaNotaExit()
{
    Table& n = dm_.TNotas;
    const QString cfop = n[QStringLiteral("Nat_Oper")].AsString().trimmed();
    // For 116 the item limit is the branch's setting plus 5, so 20 allows 25, and a missing
    // setting allows 5. With 5902 or 6902 the limit is left as it was.
    if (contexto().FatModNf == 116 && cfop != QLatin1String("5902") && cfop != QLatin1String("6902"))
        MaxItensNota = n.banco().escalar(QStringLiteral("SELECT FatQtItNf FROM Filial WHERE Filial = ?"), {contexto().FilialAtual}).toInt() + 5;
    // Has to come before Est_Hist is read below, as it puts TNatuOper on the header's nature.
    if (!naturezaCadastrada(n[QStringLiteral("Nat_Oper")].Value(), n[QStringLiteral("COMPLNATOP")].Value()))
        return false;
    Table& nat = dm_.TNatuOper;
    const int hist = nat[QStringLiteral("Est_Hist")].AsInteger();
    // A note not in mode "I" keeps the Est_Hist it has, and a nature without one never blanks the
    // note's.
    if (ModoEdicaoNota == QLatin1String("I") && hist != 0)
        n[QStringLiteral("Est_Hist")].SetAsInteger(hist);
    if (cfop.startsWith(QLatin1Char('5')) || cfop.startsWith(QLatin1Char('6'))) {
        const QVariant sistema = n.banco().escalar(QStringLiteral("SELECT Sistema FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                                   {contexto().FilialAtual, n[QStringLiteral("Cod_Clifor")].Value()});
        // The notice only informs: the exit still succeeds.
        if (sistema.toString().trimmed() == QLatin1String("1"))
            dialogos().caixa(avisoSaidaFornecedor(), QStringLiteral("Atenção"), Botao::Ok, TipoMensagem::Aviso);
    }
    return true;
}

bool MovFaturaLogica::DBEdit6Exit()
{
    Table& n = dm_.TNotas;
    return naturezaCadastrada(n[QStringLiteral("Nat_Oper")].Value(), n[QStringLiteral("COMPLNATOP")].Value());
}

std::vector<std::pair<int, QString>> MovFaturaLogica::VendedoresPorNome()
{
    std::vector<std::pair<int, QString>> r;
    // The query runs inside executaComAviso, and r is returned whatever its outcome, so a failure
    // gives the rows gathered so far, possibly none. Ordering by code after name keeps sellers of
    // the same name in a fixed order.
    executaComAviso([&] {
        Banco& b = dm_.TNotas.banco();
        b.garanteTabela(QStringLiteral("Vendedor"));
        QSqlQuery q = b.executa(QStringLiteral("SELECT Cod_Vende, NOME_VENDE FROM Vendedor WHERE Filial = ? "
                                               "ORDER BY NOME_VENDE, Cod_Vende"),
                                {contexto().FilialAtual});
        while (q.next())
            r.emplace_back(q.value(0).toInt(), q.value(1).toString().trimmed());
    });
    return r;
}

bool MovFaturaLogica::DblVendedorNfEscolhe(int vendedor)
{
    Table& n = dm_.TNotas;
    if (!editando(n))
        return false;
    // Choosing the seller already set succeeds without writing to the header.
    if (n[QStringLiteral("Cod_Vend1")].AsInteger() == vendedor)
        return true;
    return executaComAviso([&] { n[QStringLiteral("Cod_Vend1")].SetAsInteger(vendedor); });
}

} // namespace krav
