/*
 * Drives the SNGPC export from the form: the dates are checked, the documents of the period are
 * collected into a work table, and the file is then written from the options and a chosen name.
 * The five combo boxes are filled from the HISTEST table by carregaHistoricos, which both
 * showEvent and executa call and which does its work once per form. Each box carries the history
 * code as item data, and executa reads that code, not the text shown.
 */
#include "nfe/TfoGeraArquivoSNGPC.h"

#include "data/consulta_linhas.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "nfe/sngpc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace krav {

TfoGeraArquivoSNGPC::TfoGeraArquivoSNGPC(QWidget* pai) : TelaExportacao(QStringLiteral("Gera arquivo envio SNGPC"), pai)
{
    setObjectName(QStringLiteral("TfoGeraArquivoSNGPC"));
    auto data = [&](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setInputMask(QStringLiteral("99/99/9999;_"));
        e->setFixedWidth(110);
        return e;
    };
    auto historico = [&](const char* nome) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(nome));
        c->setMinimumWidth(260);
        return c;
    };
    MaskEdit1 = data("MaskEdit1");
    MaskEdit2 = data("MaskEdit2");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(14);
    Edit1->setFixedWidth(160);
    CbCompra = historico("CbCompra");
    CbTransfEntrada = historico("CbTransfEntrada");
    CbVenda = historico("CbVenda");
    CbTransfSaida = historico("CbTransfSaida");
    CbPerda = historico("CbPerda");
    campo(QStringLiteral("Data inicial"), MaskEdit1);
    campo(QStringLiteral("Data final"), MaskEdit2);
    campo(QStringLiteral("CPF resp."), Edit1);
    secao(QStringLiteral("  Historicos de entradas  "));
    campo(QStringLiteral("Compra"), CbCompra);
    campo(QStringLiteral("Transferência"), CbTransfEntrada);
    secao(QStringLiteral("  Historicos de saidas  "));
    campo(QStringLiteral("Venda"), CbVenda);
    campo(QStringLiteral("Transferência"), CbTransfSaida);
    campo(QStringLiteral("Perda"), CbPerda);
    resize(520, 380);
}

void TfoGeraArquivoSNGPC::carregaHistoricos()
{
    // The lists are loaded once in the form's life, so a history added to the table later appears
    // only in a newly created form.
    if (carregados_)
        return;
    carregados_ = true;
    registraTabelasMovPed();
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("HISTEST"));
    // The rows are held in a list so that one query serves all five boxes.
    QList<std::pair<int, QString>> lista;
    ConsultaLinhas(b, QStringLiteral("SELECT Est_Hist, DESCR_HIST FROM HISTEST ORDER BY Est_Hist"), {},
                   [&](const LinhaConsulta& l) { lista.push_back({int(l.inteiro(0)), l.texto(1)}); });
    for (QComboBox* c : {CbCompra, CbTransfEntrada, CbVenda, CbTransfSaida, CbPerda}) {
        c->clear();
        c->addItem(QString(), 0);  // none chosen: code 0
        // A history 12 described as "Venda" shows "12 - Venda" and carries 12 as its data. The
        // description is substituted last, so a "%1" inside it stays as it is.
        for (const auto& [codigo, descricao] : lista)
            c->addItem(QStringLiteral("%1 - %2").arg(codigo).arg(descricao), codigo);
    }
}

void TfoGeraArquivoSNGPC::showEvent(QShowEvent* e)
{
    // Runs before the base class handles the event; on later shows the flag makes it return at
    // once.
    carregaHistoricos();
    MaskEdit1->setFocus();
    TelaExportacao::showEvent(e);
}

bool TfoGeraArquivoSNGPC::executa()
{
    // Covers a run started without the form having been shown, when the boxes would still be
    // empty.
    carregaHistoricos();
    const DataDigitada inicio = leDataDigitada(QStringLiteral("Data inicial"), MaskEdit1->text());
    const DataDigitada fim = leDataDigitada(QStringLiteral("Data final"), MaskEdit2->text());
    // Both dates are parsed first, but only one error is reported, the initial date's before the
    // final one's.
    for (const auto& [erro, campo] : {std::pair{inicio.erro, MaskEdit1}, std::pair{fim.erro, MaskEdit2}})
        if (!erro.isEmpty()) {
            recusa(erro, campo);
            return false;
        }
    // The answer is a message, and an empty one means the period is accepted. It is asked only
    // once both dates have parsed, and a refusal points to the final date.
    const QString periodo = VerificaPeriodoSngpc(inicio.valor, fim.valor);
    if (!periodo.isEmpty()) {
        recusa(periodo, MaskEdit2);
        return false;
    }
    OpcoesSngpc o;
    o.inicio = inicio.valor;
    o.fim = fim.valor;
    o.cpfResponsavel = Edit1->text();
    // The blank first entry gives 0 here, so a history left unchosen reaches the options as code
    // 0.
    o.compra = CbCompra->currentData().toInt();
    o.transferenciaEntrada = CbTransfEntrada->currentData().toInt();
    o.venda = CbVenda->currentData().toInt();
    o.transferenciaSaida = CbTransfSaida->currentData().toInt();
    o.perda = CbPerda->currentData().toInt();
    Banco& b = bancoEmpresa();
    andamento().passo(QStringLiteral("Lendo documentos..."));
    // Collecting comes before the file name is asked. The proposed name takes its date from hoje,
    // a replaceable function: 5 March 2024 gives "20240305.xml".
    ColetaSngpc(b, o);
    // Cancelling the file keeps the work table as it was filled.
    const std::optional<QString> arquivo =
        escolheArquivoSalvar(QStringLiteral("Arquivo SNGPC"), pastaExportacao(QStringLiteral("PastaSngpc")),
                             hoje().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xml"), QStringLiteral("xml"));
    if (arquivo)
        GravaArquivoSngpc(b, o, *arquivo);
    // A cancelled dialog also ends in true; false is returned only for a refused date or period.
    return true;
}

} // namespace krav
