/*
 * Lays out a one-page production sheet for a jacket or a pair of trousers from the current record
 * of a DataSet, and shows it. fichaMedidas places items at fixed x positions while a running y
 * moves down from the header through the production stages, the measures and the remarks; the last
 * y becomes the band's height. The helpers before it turn fields into text and do not move the
 * DataSet, so the caller must already have it on the right row. ImprimeFichaMedidas composes the
 * finished report and shows it under its title.
 */
#include "registries/fichas_medidas.h"

#include "core/formato.h"
#include "data/dataset.h"

#include <utility>

namespace krav {

namespace {

// The vertical step of one text row. The header offsets (0, 20 and 28), the picture and the small
// gap before the rule are fixed numbers and do not follow it.
constexpr double Linha = 18;

// Only an exact "S" gives "Sim"; a lower-case "s", a blank or any other text gives "Não".
QString simNao(DataSet& d, const char* campo)
{
    return d.FieldByName(QLatin1String(campo)).AsString() == QLatin1String("S") ? QStringLiteral("Sim")
                                                                                 : QStringLiteral("Não");
}

QString medida(DataSet& d, const char* campo)
{
    return FormatFloat(QStringLiteral("0.00"), d.FieldByName(QLatin1String(campo)).AsFloat());
}

// Joins the fields in the order given, each with two decimals, so three fields read "a / b / c".
// No field is dropped, so the position tells which one a number came from.
QString medidas(DataSet& d, std::initializer_list<const char*> campos)
{
    QStringList v;
    for (const char* c : campos)
        v << medida(d, c);
    return v.join(QStringLiteral(" / "));
}

// The number of entries decides where everything below the stages starts: 23 rows of 18 take 414
// units. The list is built on the first call and then shared by reference.
const QStringList& etapas()
{
    static const QStringList e = {
        QStringLiteral("Couro Corte "), QStringLiteral("1a Cor"), QStringLiteral("2a Cor"), QStringLiteral("3a Cor"),
        QStringLiteral("4a Cor"), QStringLiteral("Modelagem"), QStringLiteral("Chanfrar"), QStringLiteral("Rachar"),
        QStringLiteral("Corte Forro"), QStringLiteral("Entretela"), QStringLiteral("Prep. Forro"),
        QStringLiteral("Costura Forro"), QStringLiteral("Elastico"), QStringLiteral("Prepar. I"),
        QStringLiteral("Costura I"), QStringLiteral("Prepar. II"), QStringLiteral("Costura II"),
        QStringLiteral("Acab. Cost. I"), QStringLiteral("Prep. Acab."), QStringLiteral("Acab. Cost. II"),
        QStringLiteral("Prep. Acab. II"), QStringLiteral("Costura Final"), QStringLiteral("Revisão")};
    return e;
}

} // namespace

// Both garments share one layout; `peca` only chooses the field names, captions, picture and
// title. The fields are looked up by name, so the record needs the chosen garment's fields besides
// Data, Embarque_DtPrev and Cores.
RelatorioGrafico fichaMedidas(PecaFicha peca, DataSet& d, const DadosFicha& dados)
{
    const bool jaqueta = peca == PecaFicha::Jaqueta;
    FonteItem negrito;
    negrito.negrito = true;
    auto texto = [&d](const char* c) { return d.FieldByName(QLatin1String(c)).AsString(); };
    auto data = [&d](const char* c) { return DateToStr(d.FieldByName(QLatin1String(c)).AsDate()); };

    std::vector<ItemRelatorio> itens = {
        ItemRelatorio::rotulo(0, 0, QStringLiteral("Talão :"), negrito),
        ItemRelatorio::rotulo(120, 0, QStringLiteral("Data : ") + data("Data"), negrito),
        ItemRelatorio::rotulo(250, 0,
                              QStringLiteral("Ref : ") + texto(jaqueta ? "Jqt_Referencia" : "Calca_Referencia"),
                              negrito),
        ItemRelatorio::rotulo(430, 0, jaqueta ? QStringLiteral("Jaqueta Tamanho :") : QStringLiteral("Calça Tamanho :"),
                              negrito),
        ItemRelatorio::rotulo(580, 0, QStringLiteral("Entrega : ") + data("Embarque_DtPrev"), negrito),
        ItemRelatorio::linha(0, 20, 0),
        ItemRelatorio::rotulo(0, 28, QStringLiteral("Cliente : ") + dados.cliente),
        ItemRelatorio::rotulo(0, 28 + Linha, QStringLiteral("Vendedor : ") + dados.vendedor),
        ItemRelatorio::rotulo(0, 28 + 2 * Linha, QStringLiteral("Cores :")),
        ItemRelatorio::memo(60, 28 + 2 * Linha, 380, 4 * Linha, texto("Cores").split(QLatin1Char('\n'))),
        // Left out when the installation has no such picture.
        ItemRelatorio::figura(470, 28, 240, 240,
                              jaqueta ? QStringLiteral("ImgJqt_Med_Clifor.jpg") : QStringLiteral("ImgCalca_Med_Clifor.jpg")),
    };

    // The colours memo runs from 64 to 136, so the stages start at 154, one blank row below it.
    double y = 28 + 7 * Linha;
    for (const QString& etapa : etapas()) {
        itens.push_back(ItemRelatorio::rotulo(0, y, etapa, negrito));
        // Only the first element spells out std::pair: the list takes its element type from it,
        // and the other braces convert to that type.
        for (const auto& [x, campo] : {std::pair{100.0, "Nome:"}, {250.0, "Inicio:"}, {330.0, "Termino:"},
                                        {420.0, "Data:"}})
            itens.push_back(ItemRelatorio::rotulo(x, y, QLatin1String(campo)));
        y += Linha;
    }
    // After the 23 stages y is 154 + 414 = 568, so the rule lies at 572 and the measures start at
    // 577.
    itens.push_back(ItemRelatorio::linha(0, y + 4, 460));
    y += Linha / 2;

    // The captions and values are collected before anything is placed, because the split into
    // columns depends on how many there are.
    std::vector<std::pair<QString, QString>> valores;
    if (jaqueta) {
        valores = {{QStringLiteral("Ombro a Ombro"), medida(d, "Jqt_OmbroaOmbro")},
                   {QStringLiteral("Altura Costas"), medida(d, "Jqt_AlturaCosta")},
                   {QStringLiteral("Altura Cotovelo"),
                    medidas(d, {"Jqt_AlturaCotovelo1", "Jqt_AlturaCotovelo2", "Jqt_AlturaCotovelo3"})},
                   {QStringLiteral("Compr. Manga"), medida(d, "Jqt_ComprimentoManga")},
                   {QStringLiteral("Peito"), medida(d, "Jqt_Peito")},
                   {QStringLiteral("Barriga"), medida(d, "Jqt_Barriga")},
                   {QStringLiteral("Ombro"), medida(d, "Jqt_Ombro")},
                   {QStringLiteral("H Seio"), medida(d, "Jqt_OmbroHSeio")},
                   {QStringLiteral("Cintura"), medida(d, "Jqt_Cintura")},
                   {QStringLiteral("Alt. Cava"), medida(d, "Jqt_ACava")},
                   {QStringLiteral("Biceps"), medida(d, "Jqt_Biceps")},
                   {QStringLiteral("Pescoço"), medida(d, "Jqt_Pescoco")},
                   {QStringLiteral("Ante-braço"), medida(d, "Jqt_AnteBraco")},
                   {QStringLiteral("Punho"), medida(d, "Jqt_Punho")},
                   {QStringLiteral("Gola Strech"), simNao(d, "Jqt_GolaStrech")}};
    } else {
        valores = {{QStringLiteral("Cintura"), medida(d, "Calca_Cintura")},
                   {QStringLiteral("Quadril"), medida(d, "Calca_Quadril")},
                   {QStringLiteral("Comp. Total"), medida(d, "Calca_ComprimetoTotal")},
                   {QStringLiteral("Altura Joelho"), medidas(d, {"Calca_AlturaJoelho", "Calca_AlturaJoelho2"})},
                   {QStringLiteral("Circ. Coxa"), medida(d, "Calca_CircCoxa")},
                   {QStringLiteral("Acima Joelho"), medida(d, "Calca_AcJoe")},
                   {QStringLiteral("Entre Perna"), medida(d, "Calca_EntrePerna")},
                   {QStringLiteral("Larg Panturrilha"), medida(d, "Calca_LarguraPanturrilha")},
                   {QStringLiteral("Boca Perna"), medida(d, "Calca_BocaPerna")},
                   {QStringLiteral("Strech Virilha"), simNao(d, "Calca_StrechVirilha")},
                   {QStringLiteral("Cos Elastico"), simNao(d, "Calca_CosElastico")}};
    }
    // Two columns of "caption : value".
    const size_t metade = (valores.size() + 1) / 2;
    // metade is rounded up, so the left column takes the odd one: the jacket's 15 values split
    // into 8 and 7, the trousers' 11 into 6 and 5. The order runs down the left column first; the
    // jacket's index 8 goes back to the first row, at x 240.
    for (size_t i = 0; i < valores.size(); ++i) {
        const double x = i < metade ? 0 : 240;
        const double yi = y + double(i < metade ? i : i - metade) * Linha;
        itens.push_back(ItemRelatorio::rotulo(x, yi, valores[i].first + QStringLiteral(" :")));
        itens.push_back(ItemRelatorio::rotulo(x + 120, yi, valores[i].second, negrito));
    }
    // The left column is never the shorter one, so its row count clears both. For the jacket this
    // adds 8 * 18 + 9 = 153 and puts the remarks at 730.
    y += double(metade) * Linha + Linha / 2;
    itens.push_back(
        ItemRelatorio::rotulo(0, y, jaqueta ? QStringLiteral("Obs Jaqueta :") : QStringLiteral("Obs Calça :"), negrito));
    itens.push_back(ItemRelatorio::memo(0, y + Linha, 710, 5 * Linha,
                                        texto(jaqueta ? "ObsJaqueta" : "ObsCalca").split(QLatin1Char('\n'))));
    // One row for the caption and five for the memo: the jacket's sheet ends at 838, the trousers'
    // at 802.
    y += 6 * Linha;

    // The whole sheet is one detail band, built last because its height is the final y. The items
    // are moved into it, so `itens` must not be used after this.
    BandaRelatorio banda;
    banda.tipo = BandaRelatorio::Tipo::Detalhe;
    banda.altura = y;
    banda.itens = std::move(itens);
    RelatorioGrafico r;
    r.titulo = jaqueta ? QStringLiteral("Jaqueta") : QStringLiteral("Calça");
    r.bandas.push_back(std::move(banda));
    return r;
}

void ImprimeFichaMedidas(PecaFicha peca, DataSet& medidas, const DadosFicha& dados)
{
    const RelatorioGrafico r = fichaMedidas(peca, medidas, dados);
    mostraRelatorio(compoeRelatorio(r), r.titulo);
}

} // namespace krav
