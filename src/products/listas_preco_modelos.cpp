// Models 3, 5, 6, 7 and 10 of the printed price lists, each a configuration
// of the walk in listas_preco.cpp.
#include "core/arredondamento.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "products/custo_medio.h"
#include "products/listas_preco.h"
#include "products/listas_preco_colunas.h"

namespace krav {

using namespace lista_preco;

namespace {

using Titulos = std::vector<std::pair<int, QString>>;

/// The range of one text against the options' range boxes, compared byte
/// by byte: below the start -1, past the end 1.
int faixaTexto(const QString& valor, const OpcoesLista& o)
{
    // Both ends belong to the range. The comparison runs on UTF-8 bytes, not on dictionary order:
    // capitals sort before small letters, and accented letters sort after z.
    return comparaBytes(valor, o.faixaInicial) < 0 ? -1 : comparaBytes(valor, o.faixaFinal) > 0 ? 1 : 0;
}
/// The same on codes, as numbers (a code box holds digits).
int faixaCodigo(int codigo, const OpcoesLista& o)
{
    // toLongLong gives 0 for an empty box or one that is not a number, so two empty boxes leave
    // only code 0 in range. The limits are held in 64 bits, so a long entry does not wrap round to
    // a small code.
    const qint64 ini = o.faixaInicial.trimmed().toLongLong(), fim = o.faixaFinal.trimmed().toLongLong();
    // Comparing as numbers puts 1000 after 999; compared as text it would fall before it. Both
    // limits are included.
    return codigo < ini ? -1 : codigo > fim ? 1 : 0;
}
// Joins levels 1 to 6 of a product into one key, passing over slot 0. No separator stands between
// them, so two keys compare level by level only while each level keeps the same width in both.
QString niveis6(const ProdutoLista& p)
{
    QString k;
    for (int n = 1; n <= 6; ++n)
        k += p.nivel[size_t(n)];
    return k;
}
// Builds one end of the options' range in the same layout as the product's key, so the two can be
// compared directly. Level 6 has fields of its own outside the arrays, which is why the loop stops
// at 5 and it is appended last.
QString niveis6(const OpcoesLista& o, bool fim)
{
    QString k;
    for (int n = 1; n <= 5; ++n)
        k += fim ? o.nivelFinal[size_t(n)] : o.nivelInicial[size_t(n)];
    return k + (fim ? o.nivel6Final : o.nivel6Inicial);
}
// The same six start values as the joined key, but kept apart, because a walk's starting point is
// given as one value per key part.
QVariantList inicioNiveis6(const OpcoesLista& o)
{
    QVariantList v;
    for (int n = 1; n <= 5; ++n)
        v << o.nivelInicial[size_t(n)];
    return v << o.nivel6Inicial;
}

/// The field an order's one range tests.
QString campoDaOrdem(const ProdutoLista& p, OrdemLista ordem)
{
    // Orders that do not test a single text field give an empty text. Models 5 and 7 deal with the
    // code and level orders before they call this, so a new text order needs its own case here or
    // its range would be tested against nothing.
    switch (ordem) {
    case OrdemLista::Nome: return p.nome1;
    case OrdemLista::Referencia: return p.referencia;
    case OrdemLista::ClasFisc: return p.clasFisc;
    default: return QString();
    }
}

// Only the exact text "0" counts as inactive; an empty situacao leaves the product in the list.
bool inativo(const ProdutoLista& p) { return p.situacao == QLatin1String("0"); }
// Takes N in either case. An empty or different mark keeps the product.
bool foraDasListas(const ProdutoLista& p) { return p.listaPreco.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0; }

/// Name and level range each on its own, as model 9 selects rows.
int faixaNomeENiveis(const ProdutoLista& p, const OpcoesLista& o)
{
    // The five levels are joined and compared as one key, not each against its own limits. With a
    // range from 01 005 to 02 001, a product at 01 900 is inside, since 01900 lies between 01005
    // and 02001, although 900 is above 001.
    QString n;
    for (int i = 1; i <= 5; ++i)
        n += p.nivel[size_t(i)];
    QString ini, fim;
    for (int i = 1; i <= 5; ++i) {
        ini += o.nivelInicial[size_t(i)];
        fim += o.nivelFinal[size_t(i)];
    }
    const bool dentro = comparaBytes(p.nome1, o.nomeInicial) >= 0 && comparaBytes(p.nome1, o.nomeFinal) <= 0
                        && comparaBytes(n, ini) >= 0 && comparaBytes(n, fim) <= 0;
    // Does not tell below from past. Name and levels are two independent tests, so a row beyond
    // one limit may be followed by a row that passes both; answering 1 would end the walk there
    // and lose the later rows.
    return dentro ? 0 : -1;
}

} // namespace

// The surcharge is a percentage, divided by 100 before it is applied: a list price of 200 with 10
// gives 200 * (1 + 0.1) = 220. Zero leaves the price as it is, and a negative value lowers it.
Moeda precoPrazo(Moeda lista, Moeda acrescimo) { return lista * (Moeda::deInteiro(1) + acrescimo / 100); }

// Joins the day counts in slots 1 to 10 with slashes and leaves out those equal to "0": 30, 60, 90
// and seven zeros give "30/60/90". The slash belongs to slots 2 onward, so 0 followed by 30 gives
// "/30". An empty text is not "0" and still adds its slash.
QString tituloPrazo(const std::array<QString, 11>& dias)
{
    QString t = dias[1] != QLatin1String("0") ? dias[1] : QString();
    for (size_t k = 2; k <= 10; ++k)
        if (dias[k] != QLatin1String("0"))
            t += QLatin1Char('/') + dias[k];
    return t;
}

// ---- model 3: six-level range, codes compared for the headings ------------------

const ConfigListaPreco& listaPrecoModelo3()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // returned reference. The lambdas stored in it take what depends on a print run from their
    // arguments and keep no state between runs.
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membro("TfoListaPreco3", "Lista de Preço Modelo 3", 80);
        c.configuraAntes = true;
        c.ordem = OrdemLista::Classificacao;
        c.tituloPadrao = [](const DadosCabecalho&) { return QStringLiteral("LISTA DE PRECO"); };
        c.titulos = {[](const DadosCabecalho& d) {
            Titulos t = {{1, QStringLiteral("CODIGO")}, {8, QStringLiteral("DESCRICAO DO PRODUTO")}, {54, QStringLiteral("UNP")},
                         {58, QStringLiteral("ST")}};
            // The row builder below branches on the same value, and the two must change together.
            // Headings end where their numbers end: "A VISTA" covers 63 to 69 and its ten-wide
            // price 60 to 69, "A PRAZO" covers 74 to 80 and its price 71 to 80.
            if (d.fatModNf == 95)
                t.push_back({63, QStringLiteral("P.MEDIO")});
            else
                t.insert(t.end(), {{63, QStringLiteral("A VISTA")}, {74, QStringLiteral("A PRAZO")}});
            return t;
        }};
        c.aposTracos = {[](const DadosCabecalho&) { return Titulos{{1, QString()}}; }};
        // The walk starts at level 1 of the start key; the whole key is
        // tested on every row, which never ends the walk.
        c.inicio = [](const OpcoesLista& o, OrdemLista) { return QVariantList{o.faixaInicial.left(2)}; };
        c.posicao = [](const ProdutoLista& p, const OpcoesLista& o, OrdemLista) { return faixaTexto(niveis6(p), o) == 0 ? 0 : -1; };
        c.omite = [](const ProdutoLista& p, const OpcoesLista&) { return inativo(p); };
        TituloNivel n2{2, 1, {}, true, true, false, 0, 1};
        TituloNivel n3{3, 3, {}, true, true, false, 1, 1};
        c.niveis = {n2, n3};
        c.linha = [](int fatModNf) {
            // Cutting the name at 45 characters ends it in column 52, clear of the unit at 54.
            std::vector<ColunaLista> l = {{1, codigo}, campo(8, &ProdutoLista::nome1, 45), campo(54, &ProdutoLista::unidPad),
                                          campo(58, &ProdutoLista::sitTribut)};
            // The average column stays blank unless it is above zero. In the other layout the cash
            // price goes through valor and prints even when zero, while the term price goes
            // through preco and is left blank at zero.
            if (fatModNf == 95)
                l.push_back({60, [](const ProdutoLista& p, const OpcoesLista&) {
                                 // A list without a price still counts in the average: 10.00 and 0
                                 // give 5.00.
                                 const Moeda media = (p.lista[4] + p.lista[5]) / 2;
                                 return media > Moeda() ? fmt("%10.2n", media) : QString();
                             }});
            else
                l.insert(l.end(), {valor(60, "%10.2n", [](const ProdutoLista& p) { return p.lista[1]; }), preco(71, 2, "%10.2n")});
            return l;
        };
        c.caixas = ConfigListaPreco::SemNiveis | ConfigListaPreco::SemNomes | ConfigListaPreco::SemCopias | ConfigListaPreco::Faixa
                   | ConfigListaPreco::SemClassFiscal;
        c.nomeFaixaInicial = QStringLiteral("Edit1");
        c.nomeFaixaFinal = QStringLiteral("Edit2");
        // Each box holds the whole joined six-level key as one text. A key of 24 digits always
        // falls between these defaults; one starting with a letter sorts above the nines and falls
        // outside.
        c.faixaPadrao = [](OrdemLista) { return std::pair<QString, QString>(QString(24, QLatin1Char('0')), QString(24, QLatin1Char('9'))); };
        return c;
    }();
    return c;
}

// ---- model 5: four orders, one range, a level-5 filter ---------------------------

const ConfigListaPreco& listaPrecoModelo5()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membro("TFoListaPreco5", "Lista de Preço Modelo 5", 80);
        c.configuraAntes = true;
        c.ordens = {{QStringLiteral("Alfabetica"), OrdemLista::Nome},
                    {QStringLiteral("Codigo"), OrdemLista::Codigo},
                    {QStringLiteral("Referencia"), OrdemLista::Referencia},
                    {QStringLiteral("Nivel/Alfa"), OrdemLista::NivelAlfa}};
        // An empty nivel5 means no level-5 filter, both here and in omite, so the title names the
        // same selection that the rows follow.
        c.tituloPadrao = [](const DadosCabecalho& d) {
            return QStringLiteral("LISTA DE PRECO: ") + (d.opcoes.nivel5.isEmpty() ? QStringLiteral("GERAL") : d.opcoes.descricaoNivel5);
        };
        c.titulos = {[](const DadosCabecalho& d) {
            Titulos t = {{1, QStringLiteral("CODIGO")}, {8, QStringLiteral("DESCRICAO DO PRODUTO")}, {58, QStringLiteral("PRECO")},
                         {64, QStringLiteral("UNP")}};
            // Must agree with the branch on the same value in linha, which fills these columns
            // with either commission and date or one text.
            if (d.fatModNf == 7)
                t.insert(t.end(), {{68, QStringLiteral("%COM.")}, {75, QStringLiteral("DATA")}});
            else
                t.push_back({68, QStringLiteral("LOCALIZACAO")});
            return t;
        }};
        // In the level order, the levels of the product that opened the page.
        c.aposTracos = {[](const DadosCabecalho& d) {
            // 3 is the position of "Nivel/Alfa" in ordens, counted from 0. Reordering that list
            // means changing this test and the one in the last column of linha. The produto test
            // must come before the loop, which reads the product's levels through the pointer.
            if (d.opcoes.ordemEscolhida != 3 || !d.produto)
                return Titulos{};
            QStringList n;
            for (int i = 1; i <= 5; ++i)
                n << d.descricao(i, d.produto->nivel[size_t(i)]);
            return Titulos{{2, n.join(QLatin1Char('/'))}};
        }};
        // The shape of the start key depends on the order. In the level order the box text is cut
        // by position, two characters for level 1 and three for level 2, so "01002..." starts at
        // "01", "002"; the remaining levels are left to posicao.
        c.inicio = [](const OpcoesLista& o, OrdemLista ordem) -> QVariantList {
            if (ordem == OrdemLista::NivelAlfa)
                return {o.faixaInicial.left(2), o.faixaInicial.mid(2, 3)};
            if (ordem == OrdemLista::Codigo)
                return {o.faixaInicial.trimmed().toLongLong()};
            return {o.faixaInicial};
        };
        // In the level order a row outside the range is skipped; in the
        // others the first row past the end ends the walk.
        c.posicao = [](const ProdutoLista& p, const OpcoesLista& o, OrdemLista ordem) {
            if (ordem == OrdemLista::NivelAlfa) {
                QString k;
                // Five levels here, not the six of niveis6. With the sixth added, a product whose
                // first five levels equal the end box would make a longer key and compare past the
                // end.
                for (int i = 1; i <= 5; ++i)
                    k += p.nivel[size_t(i)];
                return faixaTexto(k, o) == 0 ? 0 : -1;
            }
            if (ordem == OrdemLista::Codigo)
                return faixaCodigo(p.codReduz, o);
            return faixaTexto(campoDaOrdem(p, ordem), o);
        };
        c.omite = [](const ProdutoLista& p, const OpcoesLista& o) {
            // These tests come on top of the range. The level-5 filter asks for equality, and only
            // a capital N drops a product here, unlike in foraDasListas. The price option looks at
            // list 1 alone, the one this model prints.
            return inativo(p) || p.listaPreco == QLatin1String("N") || (!o.nivel5.isEmpty() && p.nivel[5] != o.nivel5)
                   || (o.somenteComPreco && p.lista[1] == Moeda());
        };
        c.niveisSoNaOrdem = OrdemLista::NivelAlfa;
        c.niveisDaPrimeiraLinha = true;
        for (int n = 1; n <= 5; ++n)
            c.niveis.push_back(TituloNivel{n, n + 1, {}, true, false, false, 2, 0});
        c.avancoAntesTeste = 0;
        c.avancoAntesLinha = 1;
        c.linha = [](int fatModNf) {
            std::vector<ColunaLista> l = {{1, codigo}, campo(8, &ProdutoLista::nome1),
                                          valor(54, "%9.2f", [](const ProdutoLista& p) { return p.lista[1]; }),
                                          campo(64, &ProdutoLista::unidPad)};
            if (fatModNf == 7)
                l.insert(l.end(), {valor(67, "%5.2f", [](const ProdutoLista& p) { return p.perComis1; }),
                                   {73, [](const ProdutoLista& p, const OpcoesLista&) {
                                        return p.dataL1.isValid() ? p.dataL1.toString(QStringLiteral("dd/MM/yy")) : QString();
                                    }}});
            else
                l.push_back({68, [](const ProdutoLista& p, const OpcoesLista& o) {
                                 // Positions 2 and 3 in ordens are the reference and level orders;
                                 // these show the reference, the first two the location.
                                 return o.ordemEscolhida >= 2 ? p.referencia : p.localiza;
                             }});
            return l;
        };
        c.caixas = ConfigListaPreco::SemNiveis | ConfigListaPreco::SemNomes | ConfigListaPreco::SemCopias | ConfigListaPreco::Faixa
                   | ConfigListaPreco::Nivel5 | ConfigListaPreco::SemClassFiscal;
        c.faixaPadrao = [](OrdemLista) { return std::pair<QString, QString>(QString(), QStringLiteral("zzz")); };
        return c;
    }();
    return c;
}

// ---- model 6: prices by payment term --------------------------------------------

namespace {

/// A ticked list's row: its price and the term prices of choosers
/// `primeiro`..`primeiro + 4` (the list price only on the first row).
std::vector<ColunaLista> colunasPrazo(int lista, int primeiro)
{
    // The five term columns start at 76, 87, 98, 109 and 120 and are ten wide, so they end at 85
    // to 129, under the titles placed by titulosPrazo. Choosers 6 to 10 reuse the same columns on
    // a second row because k is counted from primeiro.
    std::vector<ColunaLista> l;
    if (primeiro == 1)
        l.push_back(preco(65, lista, "%10.4n"));
    for (int k = primeiro; k < primeiro + 5; ++k)
        l.push_back({76 + (k - primeiro) * 11, [lista, k](const ProdutoLista& p, const OpcoesLista& o) {
                         // A zero surcharge leaves the column blank, whether the chooser found no
                         // term or the term adds nothing. With a list price of 10 and a surcharge
                         // of 5 the column shows 10.5 to four decimals.
                         const Moeda acrescimo = o.acrescimo[size_t(k)];
                         return acrescimo == Moeda() ? QString() : fmt("%10.4n", precoPrazo(p.lista[size_t(lista)], acrescimo));
                     }});
    return l;
}

bool temSegundaLinha(const OpcoesLista& o)
{
    // Decided by the surcharges, not the titles: a row of choosers 6 to 10 with only zero
    // surcharges would print nothing, so it is not added.
    for (size_t k = 6; k <= 10; ++k)
        if (o.acrescimo[k] != Moeda())
            return true;
    return false;
}

/// The branch's payment terms in key order, each filling every chooser
/// that names it.
void lePrazos(Banco& b, int filial, OpcoesLista& o)
{
    // Cleared first because the query fills only the choosers whose term it finds; otherwise a
    // changed or removed term would keep the title and surcharge of an earlier run.
    o.tituloPrazo.fill(QString());
    o.acrescimo.fill(Moeda());
    b.garanteTabela(QStringLiteral("Vencto"));
    QStringList dias;
    // Names the columns VCT_VENC1 to VCT_VENC10 in order. They follow the code and the surcharge
    // in the SELECT, so they land in result columns 2 to 11.
    for (int k = 1; k <= 10; ++k)
        dias << QStringLiteral("VCT_VENC%1").arg(k);
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Vct_Codigo, VCT_PACRES, %1 FROM Vencto WHERE Filial = ? ORDER BY Vct_Codigo")
                       .arg(dias.join(QStringLiteral(", "))),
                   {filial}, [&](const LinhaConsulta& r) {
                       const int codigo = int(r.inteiro(0));
                       std::array<QString, 11> d;
                       // Slot k reads result column k + 1. A null stays an empty text instead of
                       // becoming "0", a difference tituloPrazo acts on.
                       for (size_t k = 1; k <= 10; ++k)
                           d[k] = r.nulo(int(k) + 1) ? QString() : QString::number(r.inteiro(int(k) + 1));
                       // No early exit, since the same term may be picked in several choosers. A
                       // chooser at 0 is unset, so it must not match even a term stored with code
                       // 0. Should a code occur twice in the branch, the later row wins.
                       for (size_t k = 1; k <= 10; ++k)
                           if (o.prazos[k] != 0 && o.prazos[k] == codigo) {
                               o.tituloPrazo[k] = tituloPrazo(d);
                               o.acrescimo[k] = r.moeda(1);
                           }
                   });
}

/// Titles of choosers `primeiro`..`primeiro + 4`, right-aligned to end at
/// columns 85, 96, 107, 118 and 129.
Titulos titulosPrazo(const OpcoesLista& o, int primeiro)
{
    // Counting from primeiro gives choosers 1 and 6 the same column. "30/60/90" in chooser 1 has
    // eight characters and runs from 78 to 85; a title longer than 11 would begin before its left
    // neighbour's end.
    Titulos t;
    for (int k = primeiro; k < primeiro + 5; ++k)
        if (!o.tituloPrazo[size_t(k)].isEmpty())
            t.push_back(nomeAte(85 + (k - primeiro) * 11, o.tituloPrazo[size_t(k)]));
    return t;
}

} // namespace

const ConfigListaPreco& listaPrecoModelo6()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco6", 132);
        c.legenda = QStringLiteral("Lista Preco 6");
        // Fills the term titles and surcharges in the options. The headings, the price columns and
        // temSegundaLinha read them, so this has to run before any of those.
        c.prepara = lePrazos;
        c.titulos = {[](const DadosCabecalho& d) {
                         Titulos t = {{1, QStringLiteral("CODIGO")}, {11, QStringLiteral("PRODUTO")}, {57, QStringLiteral("UNP")},
                                      {61, QStringLiteral("IPI")}, {70, QStringLiteral("LISTA")}};
                         const Titulos p = titulosPrazo(d.opcoes, 1);
                         t.insert(t.end(), p.begin(), p.end());
                         return t;
                     },
                     [](const DadosCabecalho& d) { return titulosPrazo(d.opcoes, 6); }};
        c.niveis = {{2, 1, [](int) { return true; }}, {3, 3, {}}, {4, 5, {}}, {5, 7, {}}};
        c.linha = [](int) -> std::vector<ColunaLista> {
            std::vector<ColunaLista> l = {{1, codigo}, campo(11, &ProdutoLista::nome1), campo(57, &ProdutoLista::unidPad), {61, ipiInteiro}};
            // List 1, when ticked, stands on the product's row.
            for (ColunaLista col : colunasPrazo(1, 1)) {
                // The original function is copied out before col.valor is replaced, and the new
                // one holds that copy. Calling col.valor from inside the replacement would instead
                // refer to the loop's own variable, gone once the loop ends. With list 1 unticked
                // these columns are blank but the product's row still prints.
                auto v = col.valor;
                col.valor = [v](const ProdutoLista& p, const OpcoesLista& o) { return o.listas[1] ? v(p, o) : QString(); };
                l.push_back(col);
            }
            return l;
        };
        // Gives the rows below the product's own. With lists 1 and 3 ticked and a surcharge in
        // chooser 7 there are three: list 1 with choosers 6 to 10, list 3 with its price and
        // choosers 1 to 5, then list 3 with 6 to 10.
        c.linhasSeguintes = [](const OpcoesLista& o) {
            std::vector<std::vector<ColunaLista>> r;
            for (int lista = 1; lista <= 6; ++lista) {
                if (!o.listas[size_t(lista)])
                    continue;
                // List 1's first row already stands on the product's line, so adding it here would
                // print it twice.
                if (lista > 1)
                    r.push_back(colunasPrazo(lista, 1));
                if (temSegundaLinha(o))
                    r.push_back(colunasPrazo(lista, 6));
            }
            return r;
        };
        c.sempreAberta = true;
        c.caixas = ConfigListaPreco::Prazos | ConfigListaPreco::SemClassFiscal;
        return c;
    }();
    return c;
}

// ---- model 7: six orders, one range each ------------------------------------------

const ConfigListaPreco& listaPrecoModelo7()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membro("TFoListaPreco7", "Lista Preco 7", 132);
        c.usaPaginaInicial = true;
        c.semOrdemInicial = true;
        c.ordens = {{QStringLiteral("Classificacao"), OrdemLista::Classificacao},
                    {QStringLiteral("Classificacao/Alfabetica"), OrdemLista::NivelAlfa},
                    {QStringLiteral("Alfabetica"), OrdemLista::Nome},
                    {QStringLiteral("Classificacao Fiscal"), OrdemLista::ClasFisc},
                    {QStringLiteral("Codigo"), OrdemLista::Codigo},
                    {QStringLiteral("Referencia"), OrdemLista::Referencia}};
        c.titulos = {[](const DadosCabecalho& d) {
            Titulos t = {{1, QStringLiteral("CODIGO")}, {8, QStringLiteral("DESCRICAO DO PRODUTO")}, {64, QStringLiteral("UNP")},
                         {68, QStringLiteral("MARCA")}};
            if (d.opcoes.listarCt)
                t.push_back({83, QStringLiteral("CT")});
            // The price headings end with their eight-wide numbers: PRECO at 95, LISTA 2 at 104
            // and LISTA 3 at 113. Moving one means moving its column in linha as well.
            t.push_back({91, QStringLiteral("PRECO")});
            if (d.opcoes.listas[2])
                t.push_back({98, QStringLiteral("LISTA 2")});
            if (d.opcoes.listas[3])
                t.push_back({107, QStringLiteral("LISTA 3")});
            return t;
        }};
        c.inicio = [](const OpcoesLista& o, OrdemLista ordem) -> QVariantList {
            switch (ordem) {
            case OrdemLista::Classificacao: return inicioNiveis6(o);
            // Level 6 is dropped and an empty text takes its place, which sorts before any name,
            // so the walk begins at the first name under the five start levels.
            case OrdemLista::NivelAlfa: return inicioNiveis6(o).mid(0, 5) << QString();
            case OrdemLista::Codigo: return {o.faixaInicial.trimmed().toLongLong()};
            default: return {o.faixaInicial};
            }
        };
        c.posicao = [](const ProdutoLista& p, const OpcoesLista& o, OrdemLista ordem) {
            switch (ordem) {
            case OrdemLista::Classificacao:
            case OrdemLista::NivelAlfa: {
                const QString k = niveis6(p);
                return comparaBytes(k, niveis6(o, false)) < 0 ? -1 : comparaBytes(k, niveis6(o, true)) > 0 ? 1 : 0;
            }
            case OrdemLista::Codigo: return faixaCodigo(p.codReduz, o);
            default: return faixaTexto(campoDaOrdem(p, ordem), o);
            }
        };
        c.niveisSoNaOrdem = OrdemLista::Classificacao;
        c.niveis = {{1, 1, [](int) { return true; }, true}, {2, 1, {}, true}, {3, 3, {}, true}, {4, 5, {}, true}, {5, 7, {}, true}};
        c.linha = [](int) -> std::vector<ColunaLista> {
            // Turns a lambda into the std::function that valor expects. It goes through a plain
            // function pointer, so the conditions below cannot capture anything and must read what
            // they need from the options.
            auto se = [](bool (*f)(const OpcoesLista&)) { return std::function<bool(const OpcoesLista&)>(f); };
            // The two columns at 88 have opposite conditions, so exactly one prints: list 4 with
            // imprimeLista4 set, list 1 otherwise. Setting it also blanks CT and lists 2 and 3. A
            // 45-character nome1 plus ten of nome2 ends in column 62, before the unit at 64.
            // leftJustified pads the brand to 14 but does not cut a longer one.
            return {{1, codigo},
                    {8, [](const ProdutoLista& p, const OpcoesLista&) { return p.nome1 + p.nome2.left(10); }},
                    campo(64, &ProdutoLista::unidPad),
                    {68, [](const ProdutoLista& p, const OpcoesLista&) { return p.marca.leftJustified(14); }},
                    valor(83, "%4.2f", [](const ProdutoLista& p) { return p.ct; },
                          se([](const OpcoesLista& o) { return o.listarCt && !o.imprimeLista4; })),
                    valor(88, "%8.2f", [](const ProdutoLista& p) { return p.lista[4]; }, se([](const OpcoesLista& o) { return o.imprimeLista4; })),
                    valor(88, "%8.2f", [](const ProdutoLista& p) { return p.lista[1]; }, se([](const OpcoesLista& o) { return !o.imprimeLista4; })),
                    valor(97, "%8.2f", [](const ProdutoLista& p) { return p.lista[2]; },
                          se([](const OpcoesLista& o) { return !o.imprimeLista4 && o.listas[2]; })),
                    valor(106, "%8.2f", [](const ProdutoLista& p) { return p.lista[3]; },
                          se([](const OpcoesLista& o) { return !o.imprimeLista4 && o.listas[3]; }))};
        };
        c.caixas = ConfigListaPreco::SemNomes | ConfigListaPreco::Faixa | ConfigListaPreco::ListasCt | ConfigListaPreco::SemClassFiscal;
        c.nomeFaixaInicial = QStringLiteral("edNome_Ini");
        c.nomeFaixaFinal = QStringLiteral("EdNome_Fim");
        c.faixaPadrao = [](OrdemLista o) {
            // n spaces up to n letters z, n differing with the field. An empty text compares below
            // the spaces and so falls before the default start.
            auto faixa = [](int n) { return std::pair<QString, QString>(QString(n, QLatin1Char(' ')), QString(n, QLatin1Char('z'))); };
            // The code order gets digits because faixaCodigo reads the boxes as numbers; codes
            // above 999999 lie past the default end. The two level orders get empty boxes, as
            // their range comes from the level fields instead.
            switch (o) {
            case OrdemLista::Nome: return faixa(45);
            case OrdemLista::ClasFisc: return faixa(8);
            case OrdemLista::Referencia: return faixa(16);
            case OrdemLista::Codigo: return std::pair<QString, QString>(QStringLiteral("000000"), QStringLiteral("999999"));
            default: return std::pair<QString, QString>();
            }
        };
        return c;
    }();
    return c;
}

// ---- model 10: cost, price and margin or balance ----------------------------------

const ConfigListaPreco& listaPrecoModelo10()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco10", 98);
        c.separadorModulo = QStringLiteral(": ");
        c.titulo = [](const OpcoesLista& o) { return QStringLiteral("LISTA DE PRECOS - ") + o.identificacao; };
        c.linha4 = [](const DadosCabecalho& d) {
            // The department is level 2 of the heading's product. Without a product the code is
            // empty, and the line keeps its label.
            const QString codigo = d.produto ? d.produto->nivel[2] : QString();
            return QStringLiteral("DEPARTAMENTO: ") + codigo + QLatin1Char(' ') + d.descricao(2, codigo);
        };
        // The last heading follows comSaldo, as does the value in the last column of linha; the
        // two must stay in step. CUSTO ends at 80 and VENDA at 89, each with its eight-wide
        // number.
        c.titulos = {[](const DadosCabecalho& d) -> Titulos {
            return {{1, QStringLiteral("CODIGO")}, {8, QStringLiteral("BARRAS")}, {22, QStringLiteral("PRODUTO")},
                    {68, QStringLiteral("UNP")}, {76, QStringLiteral("CUSTO")}, {85, QStringLiteral("VENDA")},
                    {93, d.opcoes.comSaldo ? QStringLiteral("SALDO") : QStringLiteral("MARGEM")}};
        }};
        c.posicao = [](const ProdutoLista& p, const OpcoesLista& o, OrdemLista) { return faixaNomeENiveis(p, o); };
        // Looks only at the price-list mark; situacao is not tested here as it is in models 3 and
        // 5.
        c.omite = [](const ProdutoLista& p, const OpcoesLista&) { return foraDasListas(p); };
        c.niveis = {{2, 1, [](int) { return true; }}};
        c.leSaldos = true;
        c.linha = [](int) -> std::vector<ColunaLista> {
            // The reference is cut to 13 characters, ending in column 20, to stay clear of the
            // name at 22.
            return {{1, codigo},
                    campo(8, &ProdutoLista::referencia, 13),
                    campo(22, &ProdutoLista::nome1),
                    campo(68, &ProdutoLista::unidPad),
                    valor(73, "%8.4n", [](const ProdutoLista& p) { return p.custoIntermediario; }),
                    valor(82, "%8.2n", [](const ProdutoLista& p) { return p.lista[1]; }),
                    {91, [](const ProdutoLista& p, const OpcoesLista& o) {
                         // The margin is worked out for each row from the same cost and list 1
                         // price that the two columns before it print.
                         return fmt("%8.4n", o.comSaldo ? p.saldo : MargemSobreCusto(p.custoIntermediario, p.lista[1]));
                     }}};
        };
        c.ficaAberta = {10};
        c.caixas = ConfigListaPreco::Saldo | ConfigListaPreco::SemClassFiscal;
        return c;
    }();
    return c;
}

} // namespace krav
