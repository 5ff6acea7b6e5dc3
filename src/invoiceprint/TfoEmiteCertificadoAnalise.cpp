/*
 * Lets the user pick items of the current document and produces their analysis certificate, on
 * screen or as a PDF. The constructor copies the document's key and fills the grid, keeping the
 * item numbers in a list parallel to its rows. The button handler turns the selected rows back
 * into item numbers, builds the lines and then the pages, and sends them to one of two replaceable
 * hooks: the preview or the file chooser.
 */
#include "invoiceprint/TfoEmiteCertificadoAnalise.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/dialogos_montados.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace krav {

// The hook is returned by reference: assigning another function to it redirects the pages without
// touching the window.
std::function<void(const std::vector<PaginaPosta>&)>& mostraCertificado()
{
    static std::function<void(const std::vector<PaginaPosta>&)> f = [](const std::vector<PaginaPosta>& p) {
        mostraRelatorio(p, QStringLiteral("Certificado de Análise"));
    };
    return f;
}

std::function<std::optional<QString>(const QString&)>& escolheArquivoCertificado()
{
    static std::function<std::optional<QString>(const QString&)> f = [](const QString& nome) -> std::optional<QString> {
        const QString a = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Salvar certificado"), nome,
                                                       QStringLiteral("PDF (*.Pdf *.pdf)"));
        // The file dialog answers an empty name when cancelled; callers get that as nullopt and
        // need not test for an empty text.
        if (a.isEmpty())
            return std::nullopt;
        return a;
    };
    return f;
}

TfoEmiteCertificadoAnalise::TfoEmiteCertificadoAnalise(QWidget* pai) : QDialog(pai)
{
    setObjectName(QStringLiteral("TfoEmiteCertificadoAnalise"));
    setWindowTitle(QStringLiteral("Emissão de Certificado de Análise"));
    Table& n = DMMovPed().TNotas;
    Banco& b = n.banco();
    // Copied once: the grid, the certificate lines and the file name all use this key, even if the
    // document list moves to another row while the window is open.
    k_ = {int(n[QStringLiteral("Filial")].AsInteger()), int(n[QStringLiteral("Num_Nota")].AsInteger()),
          int(n[QStringLiteral("Tipo_Nota")].AsInteger()), int(n[QStringLiteral("Cod_Clifor")].AsInteger()),
          n[QStringLiteral("DT_ENTRADA")].AsDate()};
    auto* raiz = new QVBoxLayout(this);
    lbNota = new QLabel(QStringLiteral("Nota: <b>%1</b>").arg(k_.numNota), this);
    // The label shows rich text because of the bold tags, so a name such as "A & B <Sul>" has to
    // be escaped to appear as written.
    lbCliente = new QLabel(QStringLiteral("Cliente: <b>%1</b>").arg(n[QStringLiteral("NomeClifor")].AsString().toHtmlEscaped()), this);
    raiz->addWidget(lbNota);
    raiz->addWidget(lbCliente);
    DBGrid1 = new QTableWidget(0, 4, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código"), QStringLiteral("Fórmula"),
                                        QStringLiteral("Descrição")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // In this mode a plain click toggles a row and leaves the other picks alone, with no Ctrl
    // needed.
    DBGrid1->setSelectionMode(QAbstractItemView::MultiSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    raiz->addWidget(DBGrid1, 1);
    b.garanteTabela(QStringLiteral("Notai"));
    // The five values are bound by position, in the order of the conditions. The date goes through
    // paraMotor() for the engine in use; the numbers are bound directly.
    QSqlQuery q = b.executa(QStringLiteral("SELECT NUM_ITEM, COD_REDUZ, FORMULA, DESCR_PROD FROM NOTAI WHERE FILIAL = ? AND "
                                           "NUM_NOTA = ? AND TIPO_NOTA = ? AND COD_CLIFOR = ? AND DT_ENTRADA = ? ORDER BY NUM_ITEM"),
                            {k_.filial, k_.numNota, k_.tipoNota, k_.codClifor, b.paraMotor(k_.dtEntrada, TipoCampo::Date)});
    while (q.next()) {
        const int r = DBGrid1->rowCount();
        DBGrid1->insertRow(r);
        // itens_[r] is the item number of grid row r. Button1Click() relies on this, so the grid
        // must not be sorted or have rows removed on its own.
        itens_.push_back(q.value(0).toInt());
        for (int c = 0; c < 4; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(q.value(c).toString()));
    }
    // Gives the keyboard a starting row without selecting it; a plain setCurrentCell() would begin
    // with the first item already picked.
    if (DBGrid1->rowCount() > 0)
        DBGrid1->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    auto* grupo = new QGroupBox(QStringLiteral("O que deseja fazer ?"), this);
    auto* g = new QHBoxLayout(grupo);
    rbTela = new QRadioButton(QStringLiteral("Visualizar em Tela"), grupo);
    rbArquivo = new QRadioButton(QStringLiteral("Salvar em arquivo"), grupo);
    rbTela->setChecked(true);
    g->addWidget(rbTela);
    g->addWidget(rbArquivo);
    raiz->addWidget(grupo);
    auto* botoes = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Executar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Fechar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    botoes->addStretch();
    botoes->addWidget(Button1);
    botoes->addWidget(Button2);
    raiz->addLayout(botoes);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::close);
    DBGrid1->setFocus();
    resize(760, 460);
}

QString TfoEmiteCertificadoAnalise::Button1Click()
{
    // The picks in the order they were made.
    std::vector<int> escolhidos;
    // Row indexes become item numbers through itens_. With nothing selected the list stays empty
    // and is still passed on to linhasCertificado().
    for (const QModelIndex& i : DBGrid1->selectionModel()->selectedRows())
        if (i.row() >= 0 && i.row() < int(itens_.size()))
            escolhidos.push_back(itens_[size_t(i.row())]);
    Banco& b = DMMovPed().TNotas.banco();
    const std::vector<LinhaCertificado> linhas = linhasCertificado(b, k_, escolhidos);
    const Contexto& ctx = contexto();
    // Built before the output is chosen, so screen and file get the same pages. The branch comes
    // from the current context, not from the document's key.
    const std::vector<PaginaPosta> paginas =
        paginasCertificado(linhas, filialCertificado(b, ctx.FilialAtual, ctx.NomeFilialAtual));
    QString gravado;
    if (rbTela->isChecked()) {
        mostraCertificado()(paginas);
    } else {
        // Only PDF is offered: the certificate is not written as RTF.
        EscolheFormatoExportacao(QStringLiteral(".Pdf"));
        // The choice made by the call above is read back from the shared context; empty means that
        // no format was chosen.
        const QString formato = contexto().FormatoExportacao;
        if (formato.isEmpty()) {
            dialogos().informa(QStringLiteral("Você deve primeiro selecionar o formato para exportar o arquivo! Tente novamente!"));
            dialogos().avisa(QStringLiteral("Você não selecionou o formato para exportar o arquivo. Tente novamente!"));
            // Leaves before the focus moves to "Fechar", so the user can try again at once.
            return QString();
        }
        const std::optional<QString> arquivo =
            escolheArquivoCertificado()(nomeArquivoCertificado(k_.numNota, k_.dtEntrada, formato));
        // A cancelled save dialog shows no message and leaves the result empty.
        if (arquivo) {
            // The path is returned only after a successful write; an empty result therefore covers
            // preview, cancel and failure alike.
            if (gravaPdf(*arquivo, paginas, QStringLiteral("Certificado de Análise")))
                gravado = *arquivo;
            else
                dialogos().erro(QStringLiteral("Não foi possível gravar o arquivo ") + *arquivo);
        }
    }
    Button2->setFocus();
    return gravado;
}

void registraCertificadoAnalise()
{
    // The window is built when the form is asked for, not at registration, because its constructor
    // reads the document current at that moment.
    formularios().registra(QStringLiteral("TfoEmiteCertificadoAnalise"), [] { return new TfoEmiteCertificadoAnalise; });
}

} // namespace krav
