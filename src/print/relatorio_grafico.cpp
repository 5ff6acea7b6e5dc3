/*
 * Lays out a banded report as pages of positioned items, then paints those pages on a printer, a
 * preview or a PDF. Compositor walks the data set, resolves each band's items into texts, sizes
 * and pictures, and stacks the bands down the page, breaking when one does not fit. The result is
 * in report units, with the margin already added, and desenhaPagina scales it to the device's
 * resolution. Layout and painting are separate steps, so one set of pages can be painted many
 * times.
 */
#include "print/relatorio_grafico.h"

#include <algorithm>

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "print/motor_impressao.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace krav {

QFont FonteItem::qfont() const
{
    QFont f(familia);
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

namespace {

/// A device of exactly 96 dots per inch, so measured widths are in report units.
const QPaintDevice& dispositivoDeMedida()
{
    // Built once, on first use. 96 / 0.0254 is 3779.5, set as 3780 dots per metre, which converts
    // back to 96.01 dots per inch.
    static const QImage imagem = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int pontosPorMetro = qRound(UnidadesPorPolegada / 0.0254);
        i.setDotsPerMeterX(pontosPorMetro);
        i.setDotsPerMeterY(pontosPorMetro);
        return i;
    }();
    return imagem;
}

QFontMetricsF metricas(const FonteItem& f)
{
    return QFontMetricsF(f.qfont(), const_cast<QPaintDevice*>(&dispositivoDeMedida()));
}

// Lays out one report in one run. It keeps a reference to the report and pointers to its bands, so
// the report must outlive it and its band list must not change meanwhile.
class Compositor {
public:
    Compositor(const RelatorioGrafico& r, DataSet* d) : r_(r), dados_(d)
    {
        pastaFiguras_ = r.pastaFiguras.isEmpty() ? caminhos::instalacao() : r.pastaFiguras;
        // Bands are sorted by kind and keep their order within it. Group headers therefore run
        // from the outermost group to the innermost, and footer i belongs to header i. Of several
        // page headers the last one counts.
        for (const BandaRelatorio& b : r.bandas) {
            switch (b.tipo) {
            case BandaRelatorio::Tipo::CabecalhoPagina: cabecalhoPagina_ = &b; break;
            case BandaRelatorio::Tipo::CabecalhoGrupo: cabecalhosGrupo_.push_back(&b); break;
            case BandaRelatorio::Tipo::Detalhe: detalhes_.push_back(&b); break;
            case BandaRelatorio::Tipo::RodapeGrupo: rodapesGrupo_.push_back(&b); break;
            case BandaRelatorio::Tipo::Sumario: sumarios_.push_back(&b); break;
            }
        }
    }

    std::vector<PaginaPosta> roda()
    {
        // Without a data set each detail band is placed once and group bands are left out.
        if (!dados_) {
            for (const BandaRelatorio* b : detalhes_)
                coloca(prepara(*b), b->altura);
        } else {
            const size_t n = cabecalhosGrupo_.size();
            std::vector<QString> chaves(n);
            // Footers are evaluated on the group's last record and placed
            // once the next record shows the group ended.
            std::vector<std::pair<PaginaPosta, double>> rodapesPendentes(n);
            bool primeiro = true;
            for (dados_->First(); !dados_->Eof(); dados_->Next()) {
                // mudou is the outermost group whose key changed, and n means none did. With two
                // groups, going from (A, 1) to (A, 2) gives 1, while (A, 2) to (B, 2) gives 0, so
                // the inner group restarts too although its own key is equal.
                size_t mudou = n;
                for (size_t i = 0; i < n; ++i) {
                    // A group without a key function has an empty key, so it starts at the first
                    // record and lasts to the end.
                    const QString k = cabecalhosGrupo_[i]->chave ? cabecalhosGrupo_[i]->chave(*dados_) : QString();
                    if (mudou == n && (primeiro || k != chaves[i]))
                        mudou = i;
                    chaves[i] = k;
                }
                // The footers of the ended groups must be placed before the headers of the new
                // ones.
                if (!primeiro)
                    colocaRodapes(rodapesPendentes, mudou);
                for (size_t i = mudou; i < n; ++i)
                    coloca(prepara(*cabecalhosGrupo_[i]), cabecalhosGrupo_[i]->altura);
                for (const BandaRelatorio* b : detalhes_)
                    coloca(prepara(*b), b->altura);
                // Prepared again on every record, so what remains when a group ends are the values
                // of its last record.
                for (size_t i = 0; i < n && i < rodapesGrupo_.size(); ++i)
                    rodapesPendentes[i] = {prepara(*rodapesGrupo_[i]), rodapesGrupo_[i]->altura};
                primeiro = false;
            }
            // The end of the data closes every open group. An empty data set opened none and has
            // no footers to place.
            if (!primeiro)
                colocaRodapes(rodapesPendentes, 0);
        }
        // Summaries are prepared after the loop, with the data set already at its end.
        for (const BandaRelatorio* b : sumarios_) {
            if (b->naBaseDaPagina) {
                const double base = r_.alturaPagina - r_.margem - b->altura;
                // With a page of 1000, a margin of 40 and a band of 100, base is 860: at 900 a new
                // page is started, at 500 the band moves down to 860. The first page must exist
                // before y_ is set, because novaPagina resets y_.
                if (paginas_.empty() || y_ > base)
                    novaPagina();
                y_ = std::max(y_, base);
            }
            coloca(prepara(*b), b->altura);
        }
        if (paginas_.empty())
            novaPagina();
        // Moved explicitly, since a member is not moved by a plain return; the object is spent
        // afterwards.
        return std::move(paginas_);
    }

private:
    // Runs backwards so that inner groups close before outer ones: with three groups and desde 1,
    // footer 2 comes before footer 1. When desde equals the number of groups nothing is placed.
    void colocaRodapes(std::vector<std::pair<PaginaPosta, double>>& pendentes, size_t desde)
    {
        for (size_t i = pendentes.size(); i-- > desde;)
            if (i < rodapesGrupo_.size())
                coloca(pendentes[i].first, pendentes[i].second);
    }

    /// The band's items for the current record, relative to the band's corner.
    PaginaPosta prepara(const BandaRelatorio& b)
    {
        PaginaPosta itens;
        const double largura = r_.larguraBanda();
        if (b.linhaNoTopo)
            itens.push_back({ItemRelatorio::Tipo::Linha, QRectF(0, 0, largura, 0), {}, {}, {}});
        for (const ItemRelatorio& it : b.itens) {
            ItemPosto p{it.tipo, QRectF(it.x, it.y, it.largura, it.altura), it.texto, it.fonte, {}, it.cor};
            switch (it.tipo) {
            case ItemRelatorio::Tipo::Campo:
            case ItemRelatorio::Tipo::Rotulo:
                // The value function replaces the fixed text, but it needs a record; without a
                // data set the fixed text stays.
                if (it.valor && dados_)
                    p.texto = it.valor(*dados_);
                // The number is added after the text, and it is the count of pages started so far.
                if (it.numeroPagina)
                    p.texto += QString::number(paginas_.size());
                // Measured here because the text is final only now, with value and page number in
                // it.
                if (p.area.width() <= 0)
                    p.area.setWidth(larguraTexto(p.texto, it.fonte));
                if (p.area.height() <= 0)
                    p.area.setHeight(metricas(it.fonte).height());
                break;
            case ItemRelatorio::Tipo::Memo:
                if (it.valor && dados_)
                    p.texto = it.valor(*dados_);
                break;
            case ItemRelatorio::Tipo::Barra:
                break;
            case ItemRelatorio::Tipo::Linha:
            case ItemRelatorio::Tipo::Caixa:
                // No width means up to the band's right edge, counted from the item's own x.
                if (p.area.width() <= 0)
                    p.area.setWidth(largura - it.x);
                break;
            // An image in memory wins over a file name. The continue statements go on to the next
            // item of the loop, so a figure without a picture never reaches the page.
            case ItemRelatorio::Tipo::Figura: {
                if (!it.imagem.isNull()) {
                    p.figura = it.imagem;
                    break;
                }
                if (it.texto.isEmpty())
                    continue;
                const QString arquivo = caminhos::achaSemCaixa(pastaFiguras_, it.texto);
                if (arquivo.isEmpty() || !p.figura.load(arquivo))
                    continue;  // a missing picture is left out
                break;
            }
            }
            itens.push_back(std::move(p));
        }
        if (b.linhaNaBase)
            itens.push_back({ItemRelatorio::Tipo::Linha, QRectF(0, b.altura, largura, 0), {}, {}, {}});
        return itens;
    }

    // Adds a prepared band at the current height, on a new page if it would pass the bottom
    // margin. A band taller than the page is placed anyway when y_ is at the top of the body;
    // without that test it would leave a page holding nothing but the header.
    void coloca(const PaginaPosta& itens, double altura)
    {
        if (paginas_.empty())
            novaPagina();
        else if (y_ + altura > r_.alturaPagina - r_.margem && y_ > topoCorpo_)
            novaPagina();
        for (ItemPosto p : itens) {
            p.area.translate(r_.margem, y_);
            paginas_.back().push_back(std::move(p));
        }
        y_ += altura;
    }

    void novaPagina()
    {
        // The page is added before its header is prepared, so a page number in the header counts
        // this page and the first one shows 1.
        paginas_.emplace_back();
        y_ = r_.margem;
        topoCorpo_ = y_;
        if (cabecalhoPagina_) {
            const PaginaPosta itens = prepara(*cabecalhoPagina_);
            for (ItemPosto p : itens) {
                p.area.translate(r_.margem, y_);
                paginas_.back().push_back(std::move(p));
            }
            y_ += cabecalhoPagina_->altura;
            topoCorpo_ = y_;
        }
    }

    const RelatorioGrafico& r_;
    DataSet* dados_;
    QString pastaFiguras_;
    const BandaRelatorio* cabecalhoPagina_ = nullptr;
    std::vector<const BandaRelatorio*> cabecalhosGrupo_, detalhes_, rodapesGrupo_, sumarios_;
    std::vector<PaginaPosta> paginas_;
    double y_ = 0;
    double topoCorpo_ = 0;
};

} // namespace

ItemRelatorio ItemRelatorio::rotulo(double x, double y, const QString& t, FonteItem f)
{
    ItemRelatorio i;
    i.tipo = Tipo::Rotulo;
    i.x = x;
    i.y = y;
    i.texto = t;
    i.fonte = std::move(f);
    return i;
}

ItemRelatorio ItemRelatorio::campo(double x, double y, ValorCelula v, FonteItem f)
{
    ItemRelatorio i = rotulo(x, y, QString(), std::move(f));
    i.tipo = Tipo::Campo;
    i.valor = std::move(v);
    return i;
}

ItemRelatorio ItemRelatorio::memo(double x, double y, double largura, double altura, const QStringList& linhas,
                                  FonteItem f)
{
    // Lines are joined with line breaks. Unlike a label, a memo is not measured by prepara, so it
    // needs a real width and height.
    ItemRelatorio i = rotulo(x, y, linhas.join(QLatin1Char('\n')), std::move(f));
    i.tipo = Tipo::Memo;
    i.largura = largura;
    i.altura = altura;
    return i;
}

ItemRelatorio ItemRelatorio::linha(double x, double y, double largura)
{
    ItemRelatorio i;
    i.tipo = Tipo::Linha;
    i.x = x;
    i.y = y;
    i.largura = largura;
    return i;
}

ItemRelatorio ItemRelatorio::caixa(double x, double y, double largura, double altura)
{
    ItemRelatorio i = linha(x, y, largura);
    i.tipo = Tipo::Caixa;
    i.altura = altura;
    return i;
}

ItemRelatorio ItemRelatorio::barra(double x, double y, double largura, double altura)
{
    ItemRelatorio i = caixa(x, y, largura, altura);
    i.tipo = Tipo::Barra;
    return i;
}

ItemRelatorio ItemRelatorio::figura(double x, double y, double largura, double altura, const QString& arquivo)
{
    ItemRelatorio i = caixa(x, y, largura, altura);
    i.tipo = Tipo::Figura;
    i.texto = arquivo;
    return i;
}

ItemRelatorio ItemRelatorio::figuraMemoria(double x, double y, double largura, double altura, const QImage& imagem)
{
    ItemRelatorio i = caixa(x, y, largura, altura);
    i.tipo = Tipo::Figura;
    i.imagem = imagem;
    return i;
}

double larguraTexto(const QString& texto, const FonteItem& fonte)
{
    return metricas(fonte).horizontalAdvance(texto);
}

// Walks the data set from its first record and leaves it at the end.
std::vector<PaginaPosta> compoeRelatorio(const RelatorioGrafico& r, DataSet* dados)
{
    return Compositor(r, dados).roda();
}

void desenhaPagina(QPainter& pintor, const PaginaPosta& pagina)
{
    pintor.save();
    // Scale report units to the device; fonts are sized back by the same
    // factor so a point stays a point.
    const double escala = pintor.device()->logicalDpiY() / UnidadesPorPolegada;
    pintor.scale(pintor.device()->logicalDpiX() / UnidadesPorPolegada, escala);
    QPen caneta(Qt::black);
    caneta.setWidthF(1);
    pintor.setPen(caneta);
    for (const ItemPosto& p : pagina) {
        switch (p.tipo) {
        case ItemRelatorio::Tipo::Rotulo:
        case ItemRelatorio::Tipo::Campo:
        case ItemRelatorio::Tipo::Memo: {
            QFont f = p.fonte.qfont();
            // At 300 dots per inch escala is 3.125, so a 9-point font is set to 2.88 points and
            // the painter's scale brings it back to 9.
            f.setPointSizeF(p.fonte.pontos / escala);
            pintor.setFont(f);
            caneta.setColor(p.cor);
            pintor.setPen(caneta);
            // A memo wraps within its area and is clipped to it; a label or field does not wrap
            // and may run past its area.
            const int flags = Qt::AlignLeft | Qt::AlignTop
                              | (p.tipo == ItemRelatorio::Tipo::Memo ? int(Qt::TextWordWrap) : int(Qt::TextDontClip));
            pintor.drawText(p.area, flags, p.texto);
            break;
        }
        case ItemRelatorio::Tipo::Linha:
            // The pen is shared by the whole page, so the colour of an earlier text has to be
            // undone.
            caneta.setColor(Qt::black);
            pintor.setPen(caneta);
            pintor.drawLine(p.area.topLeft(), p.area.topRight());
            break;
        case ItemRelatorio::Tipo::Caixa:
            caneta.setColor(Qt::black);
            pintor.setPen(caneta);
            pintor.drawRect(p.area);
            break;
        case ItemRelatorio::Tipo::Figura:
            pintor.drawImage(p.area, p.figura);
            break;
        case ItemRelatorio::Tipo::Barra:
            pintor.fillRect(p.area, Qt::black);
            break;
        }
    }
    pintor.restore();
}

bool desenhaPaginas(QPagedPaintDevice& dispositivo, const std::vector<PaginaPosta>& paginas)
{
    QPainter pintor;
    if (!pintor.begin(&dispositivo))
        return false;
    for (size_t i = 0; i < paginas.size(); ++i) {
        // begin already opens the first page, so a break is needed just between pages; one after
        // each would end with a blank sheet.
        if (i > 0)
            dispositivo.newPage();
        desenhaPagina(pintor, paginas[i]);
    }
    pintor.end();
    return true;
}

bool gravaPdf(const QString& arquivo, const std::vector<PaginaPosta>& paginas, const QString& titulo, bool paisagem)
{
    QPdfWriter pdf(arquivo);
    pdf.setTitle(titulo);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    if (paisagem)
        pdf.setPageOrientation(QPageLayout::Landscape);
    // Item positions already include the report's margin; a device margin would shift them a
    // second time.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    return desenhaPaginas(pdf, paginas);
}

void mostraRelatorio(const std::vector<PaginaPosta>& paginas, const QString& titulo, bool paisagem)
{
    // This printer belongs to the engine and is shared with other prints, so its orientation is
    // saved here and put back once the preview closes.
    QPrinter& impressora = motorImpressao().impressoraGrafica();
    impressora.setDocName(titulo);
    impressora.setFullPage(true);
    const QPageLayout::Orientation antes = impressora.pageLayout().orientation();
    if (paisagem)
        impressora.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog previa(&impressora);
    previa.setWindowTitle(titulo);
    // The preview asks for the pages whenever it has to paint them, and again to print. They are
    // captured by reference and must live until the dialog closes.
    QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, &previa,
                     [&paginas](QPrinter* p) { desenhaPaginas(*p, paginas); });
    dialogos().executa(previa);
    impressora.setPageOrientation(antes);
}

} // namespace krav
