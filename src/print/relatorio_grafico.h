#pragma once
// The graphic report frame: every graphic print (receipts, sheets, lists,
// labels) is one RelatorioGrafico, bands over a dataset with items at
// positions, laid out into pages of positioned items that are then drawn
// on the preview, a system printer or a PDF file.
//
// Units: one report unit is 1/96 inch, on every device; positions are from
// the band's top-left corner, the band from the page's margin. Fonts are
// given in points.

#include "print/listagem_texto.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QFont;
class QPagedPaintDevice;
class QPainter;

namespace krav {

class DataSet;

/// Report units per inch.
inline constexpr double UnidadesPorPolegada = 96.0;

struct FonteItem {
    QString familia = QStringLiteral("Arial");
    double pontos = 10;
    bool negrito = false;

    QFont qfont() const;
};

struct ItemRelatorio {
    enum class Tipo { Rotulo, Campo, Memo, Linha, Caixa, Figura, Barra };
    Tipo tipo = Tipo::Rotulo;
    double x = 0, y = 0;
    /// Width and height. Labels and fields: a width of 0 is the text's own;
    /// lines and boxes: a width of 0 runs across the band.
    double largura = 0, altura = 0;
    /// Label and memo text (memo lines split at '\n'); picture file name.
    QString texto;
    /// Field texts and memos: the text from the current record.
    ValorCelula valor;
    FonteItem fonte;
    /// A label followed by the page's number (page header bands).
    bool numeroPagina = false;
    /// Colour of a label's, field's or memo's text; black unless set.
    QColor cor = Qt::black;

    static ItemRelatorio rotulo(double x, double y, const QString& t, FonteItem f = {});
    static ItemRelatorio campo(double x, double y, ValorCelula v, FonteItem f = {});
    static ItemRelatorio memo(double x, double y, double largura, double altura, const QStringList& linhas,
                              FonteItem f = {});
    static ItemRelatorio linha(double x, double y, double largura);
    static ItemRelatorio caixa(double x, double y, double largura, double altura);
    /// A rectangle filled in black (the bars of a barcode).
    static ItemRelatorio barra(double x, double y, double largura, double altura);
    /// A picture of the installation folder, found without regard to case.
    static ItemRelatorio figura(double x, double y, double largura, double altura, const QString& arquivo);
    /// A picture held in memory (an image stored in a table), stretched to
    /// the rectangle; an empty or unreadable one is left out.
    static ItemRelatorio figuraMemoria(double x, double y, double largura, double altura, const QImage& imagem);

    /// Figura: the picture itself, when given in memory.
    QImage imagem;
};

struct BandaRelatorio {
    enum class Tipo { CabecalhoPagina, CabecalhoGrupo, Detalhe, RodapeGrupo, Sumario };
    Tipo tipo = Tipo::Detalhe;
    double altura = 0;
    bool linhaNoTopo = false;  ///< frame line along the band's top
    bool linhaNaBase = false;  ///< and along its bottom
    std::vector<ItemRelatorio> itens;
    /// Group bands: the group's key in the current record.
    ValorCelula chave;
    /// Summary bands: laid against the page's bottom margin (the next page's
    /// when what came before already reaches below that point).
    bool naBaseDaPagina = false;
};

struct RelatorioGrafico {
    QString titulo;
    double larguraPagina = 8.27 * UnidadesPorPolegada;  ///< A4
    double alturaPagina = 11.69 * UnidadesPorPolegada;
    double margem = 38;  ///< about 1 cm on every side
    std::vector<BandaRelatorio> bandas;
    /// Where pictures are looked for; default: the installation folder.
    QString pastaFiguras;

    double larguraBanda() const { return larguraPagina - 2 * margem; }
    /// Turns the page to A4 landscape.
    void paisagem() { std::swap(larguraPagina, alturaPagina); }
    bool emPaisagem() const { return larguraPagina > alturaPagina; }
};

/// What is drawn where on a page, in report units from the page's corner.
struct ItemPosto {
    ItemRelatorio::Tipo tipo;
    QRectF area;
    QString texto;
    FonteItem fonte;
    QImage figura;
    QColor cor = Qt::black;
};
using PaginaPosta = std::vector<ItemPosto>;

/// Width of a text in report units.
double larguraTexto(const QString& texto, const FonteItem& fonte);

/// Lays the report out: page header on each page, then for each record of
/// `dados` the group footers and headers whose key changed and the detail,
/// the last footers and the summary. Without a dataset the detail is laid
/// once. A band that does not fit the rest of the page starts the next one.
std::vector<PaginaPosta> compoeRelatorio(const RelatorioGrafico& r, DataSet* dados = nullptr);

/// Draws one page on a painter whose device may have any resolution.
void desenhaPagina(QPainter& pintor, const PaginaPosta& pagina);
/// Draws every page on a printer or PDF writer. False when it cannot start.
bool desenhaPaginas(QPagedPaintDevice& dispositivo, const std::vector<PaginaPosta>& paginas);
/// Writes the pages to a PDF file. False when the file cannot be written.
/// `paisagem` for pages laid out wider than tall (A4 landscape).
bool gravaPdf(const QString& arquivo, const std::vector<PaginaPosta>& paginas, const QString& titulo = {},
              bool paisagem = false);
/// The preview on the graphic printer of the print engine, from which the
/// user prints; returns when it closes.
void mostraRelatorio(const std::vector<PaginaPosta>& paginas, const QString& titulo, bool paisagem = false);

} // namespace krav
