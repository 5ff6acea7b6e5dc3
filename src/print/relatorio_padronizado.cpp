/*
 * Prints a grid as a text listing, with its columns arranged in a chooser dialog. A run reads the
 * saved layout, lets the user rearrange a second grid over the same model, sets up the engine and
 * then walks the dataset once, writing one row for each record. The engine's LinhaAtual carries
 * the row between the set-up and the listing loop, and must start past the page limit so that the
 * first record opens a page. The dataset's controls are disabled during the listing and enabled
 * again when it fails.
 */
#include "print/relatorio_padronizado.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "print/motor_impressao.h"
#include "services/tabelas_servicos.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace krav {

namespace {

QPushButton* botaoNegrito(const QString& texto, const QString& dica, QWidget* pai)
{
    auto* b = new QPushButton(texto, pai);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    b->setToolTip(dica);
    return b;
}

/// "Aguarde o procedimento..." while the listing is written.
class JanelaProgresso : public QWidget {
public:
    // Has no parent widget, so its creator must delete it. It runs no event loop of its own and
    // relies on avanca to be repainted.
    JanelaProgresso(const QString& titulo, int maximo)
        : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    {
        setWindowTitle(QStringLiteral("Aguarde o procedimento..."));
        resize(428, 98);
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel(QStringLiteral("Gerando ") + titulo + QStringLiteral("..."), this));
        barra_ = new QProgressBar(this);
        // A range of 0 to 0 would turn the bar into a busy indicator, so an empty dataset still
        // gets a maximum of 1.
        barra_->setRange(0, std::max(maximo, 1));
        l->addWidget(barra_);
        show();
    }

    void avanca(int n)
    {
        barra_->setValue(n);
        // Painting every record would cost more than the listing itself.
        if (n % 50 == 0)
            QCoreApplication::processEvents();
    }

private:
    QProgressBar* barra_;
};

} // namespace

// The chooser's grid shares the source grid's model but has its own header, so column order and
// widths can differ from the screen's. The caller reads them back from `grade` before the dialog
// is destroyed.
TFoColunasRelatorio::TFoColunasRelatorio(QTableView& origem, const ColunasGrid& layout, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TFoColunasRelatorio"));
    setWindowTitle(QStringLiteral("Aguarde o procedimento..."));
    resize(850, 235);

    auto* texto = new QLabel(QStringLiteral("Escolha as colunas presentes no relatório, e configure o "
                                            "posicionamento e tamanho através do grid :"),
                             this);
    BtnColunas = new QToolButton(this);
    BtnColunas->setArrowType(Qt::DownArrow);
    grade = new QTableView(this);
    grade->setObjectName(QStringLiteral("GradeColunasRelatorio"));
    grade->setMinimumSize(820, 135);
    grade->setModel(origem.model());
    grade->horizontalHeader()->setSectionsMovable(true);
    // The model is the screen's own, so an edit here would reach the same data.
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->setToolTip(QStringLiteral("Clique na seta (parte superior) para adicionar ou remover colunas; "
                                     "Altere a ordem das colunas; Aumente ou diminua o tamanho das colunas;"));
    // The grid starts as the screen's grid stands, then takes the layout.
    aplicaColunas(*grade, colunasDaGrade(origem), false);
    aplicaColunas(*grade, layout, false);
    instalaSeletorColunas(*grade);
    connect(BtnColunas, &QToolButton::clicked, this, [this] { SelecionaColunasGrid(*grade); });

    BtnConfirmar = botaoNegrito(QStringLiteral("Confirmar"),
                                QStringLiteral("Clique para salvar o layout do relatório e em seguida imprimir..."),
                                this);
    BtnCancelar = botaoNegrito(
        QStringLiteral("Cancelar"),
        QStringLiteral("Clique para sair sem salvar o layout do relatório e em seguida imprimir..."), this);
    BtnRestaurar = botaoNegrito(QStringLiteral("Restaurar"),
                                QStringLiteral("Clique para sair sem salvar e restaurar o layout original do "
                                               "relatório e em seguida imprimir..."),
                                this);
    connect(BtnConfirmar, &QPushButton::clicked, this, [this] { done(Confirmar); });
    connect(BtnCancelar, &QPushButton::clicked, this, [this] { done(Cancelar); });
    connect(BtnRestaurar, &QPushButton::clicked, this, [this] { done(Restaurar); });

    auto* topo = new QHBoxLayout;
    topo->addWidget(BtnColunas);
    topo->addWidget(texto, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnConfirmar);
    botoes->addWidget(BtnCancelar);
    botoes->addWidget(BtnRestaurar);
    auto* l = new QVBoxLayout(this);
    l->addLayout(topo);
    l->addWidget(grade, 1);
    l->addLayout(botoes);
}

// Hidden columns take no room. Visible widths of 120, 65 and 90 pixels give positions 1, 21 and
// 31, since 65 / 6 is cut to 10; the last width moves nothing. The result has one entry for each
// visible column, and the listing indexes it that way.
QList<int> colunasImpressao(const ColunasGrid& colunas)
{
    QList<int> r;
    int coluna = 1;
    int larguraAnterior = -1;
    for (const ColunaGrid& c : colunas) {
        if (!c.visivel)
            continue;
        if (larguraAnterior >= 0)
            coluna += larguraAnterior / 6;
        r.append(coluna);
        larguraAnterior = c.largura;
    }
    return r;
}

// A field name wins over a title, and among equal titles the lowest field index wins. The dataset
// keeps ownership of the returned field.
Field* campoDaColunaGrid(DataSet& dados, const QString& campo)
{
    if (Field* f = dados.FindField(campo))
        return f;
    for (int i = 0; i < dados.FieldCount(); ++i)
        if (dados.Fields(i).DisplayLabel.compare(campo, Qt::CaseInsensitive) == 0)
            return &dados.Fields(i);
    return nullptr;
}

void imprimeRelatorioPadronizado(MotorImpressao& motor, const QString& titulo, const ColunasGrid& colunas,
                                 DataSet& dados, const std::function<void(int)>& progresso)
{
    // `visiveis`, `posicoes` and `campos` run in parallel: all follow the same filter on
    // `visivel`, and a column without a field keeps a null in its place so that later columns do
    // not shift.
    ColunasGrid visiveis;
    for (const ColunaGrid& c : colunas)
        if (c.visivel)
            visiveis.append(c);
    const QList<int> posicoes = colunasImpressao(colunas);
    std::vector<Field*> campos;
    for (const ColunaGrid& c : visiveis)
        campos.push_back(campoDaColunaGrid(dados, c.campo));

    int registro = 0;
    dados.First();
    // An empty dataset skips the loop and so gets neither page header nor titles.
    while (!dados.Eof()) {
        if (progresso)
            progresso(++registro);
        motor.LinhaAtual += 1;
        // With LinhasPorPagina at 66, row 61 is the last one used; a record due on row 62 starts a
        // page.
        if (motor.LinhaAtual > motor.LinhasPorPagina - 5) {
            if (!motor.NovaPaginaRelatorio(titulo, QString()))
                return; // the output failed, and the user was told
            // If the header leaves LinhaAtual at 5, the titles go on row 6, row 7 stays blank and
            // this record prints on row 8.
            for (int i = 0; i < visiveis.size(); ++i)
                motor.ImprimeTextoPosicao(motor.LinhaAtual + 1, posicoes.at(i), visiveis.at(i).titulo.toUpper());
            motor.LinhaAtual += 3;
        }
        for (size_t i = 0; i < campos.size(); ++i)
            if (campos[i])
                motor.ImprimeTextoPosicao(motor.LinhaAtual, posicoes.at(int(i)), campos[i]->AsString());
        dados.Next();
    }
}

void ImprimeRelatorioPadronizado(const QString& titulo, QTableView& grade, const QString& nomeLayout,
                                 DataSet& dados, MotorImpressao& motor)
{
    // Tells the handlers whether DisableControls still waits for its EnableControls.
    bool desligados = false;
    try {
        const QString arquivo =
            caminhos::resolveSemCaixa(DiretorioRelCfg(), nomeLayout + QStringLiteral(".cfg"));
        std::optional<ColunasGrid> layout = leColunas(arquivo);
        if (!layout) {
            // No layout yet, or one that can no longer be read: the screen's
            // grid as it stands is the starting point.
            layout = colunasDaGrade(grade);
            gravaColunas(arquivo, *layout);
        }

        ColunasGrid colunas;
        {
            // The block destroys the dialog before printing starts, once its grid has been read.
            // All three answers go on with the columns as the chooser left them; Confirmar also
            // saves them, and Restaurar deletes the file so that the next run starts from the
            // screen's grid.
            TFoColunasRelatorio escolha(grade, *layout);
            const int r = dialogos().executa(escolha);
            colunas = colunasDaGrade(*escolha.grade);
            if (r == TFoColunasRelatorio::Confirmar)
                gravaColunas(arquivo, colunas);
            else if (r == TFoColunasRelatorio::Restaurar)
                QFile::remove(arquivo);
        }

        motor.CodigoCompactacao = MotorImpressao::Compactada;
        motor.ModoImpressao = QLatin1Char('T');
        motor.SelecionaTipoImpressao();
        if (dialogos().confirma(QStringLiteral("Confirma Emissao")) != Botao::Sim)
            return;

        const int total = dados.RecordCount();
        // Local to the try block, so an exception closes the window before a handler shows its
        // message.
        std::unique_ptr<JanelaProgresso> janela = std::make_unique<JanelaProgresso>(titulo, total);

        motor.NumeroPagina = 0;
        motor.QtdLinhasPagina = motor.LinhasPorPagina;
        motor.QtdColunasPagina =
            motor.ModoImpressao == QLatin1Char('G') && motor.OrientacaoImpressao == QLatin1Char('P') ? 160 : 100;
        // The loop adds 1 before it tests the row, so row 100 is past the limit on a page of fewer
        // than 105 lines and the first record gets a header and titles.
        motor.LinhaAtual = 99;
        if (!motor.AbreSaidaImpressao())
            return;
        motor.LimpaPagina();

        dados.DisableControls();
        desligados = true;
        imprimeRelatorioPadronizado(motor, titulo, colunas, dados, [&](int n) { janela->avanca(n); });
        motor.ImprimePagina();
        motor.FechaSaidaImpressao();
        // Cleared before the call, so that an exception from EnableControls does not bring a
        // second call in the handler.
        desligados = false;
        dados.EnableControls();
    } catch (const Abortar&) {
        if (desligados)
            dados.EnableControls();
    } catch (const std::exception& e) {
        // Done before the message, so the controls are enabled again while it is open.
        if (desligados)
            dados.EnableControls();
        dialogos().mostra(QStringLiteral("Erro ao gerar relatório padronizado :\r\n\r\n") + mensagemErro(e));
    }
}

void ImprimeRelatorioPadronizado(const QString& titulo, QTableView& grade, const QString& nomeLayout,
                                 DataSet& dados)
{
    ImprimeRelatorioPadronizado(titulo, grade, nomeLayout, dados, motorImpressao());
}

} // namespace krav
