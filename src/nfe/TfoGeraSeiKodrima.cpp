/*
 * Asks for a day, three history codes and a dealer code, and has GeraArquivosConcessionaria
 * produce the files from them. The constructor lays out the fields with their starting values;
 * executa parses them straight into the options record, asks for a destination and runs the
 * generation. The result tells the base class whether files were really produced.
 */
#include "nfe/TfoGeraSeiKodrima.h"

#include "data/sessao.h"
#include "nfe/concessionaria.h"

#include <QFileInfo>
#include <QLineEdit>

namespace krav {

TfoGeraSeiKodrima::TfoGeraSeiKodrima(QWidget* pai) : TelaExportacao(QStringLiteral("Gera SEI Kodrima"), pai)
{
    setObjectName(QStringLiteral("TfoGeraSeiKodrima"));
    MaskEdit1 = edita("MaskEdit1", 110, "99/99/9999;_", "");
    MaskEdit1->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    Edit1 = edita("Edit1", 50, nullptr, "000");
    Edit2 = edita("Edit2", 50, nullptr, "000");
    Edit3 = edita("Edit3", 50, nullptr, "000");
    Edit4 = edita("Edit4", 90, nullptr, "0");
    campo(QStringLiteral("Data"), MaskEdit1);
    secao(QStringLiteral("Historicos"));
    // The three history fields share the section title above, so their own labels stay empty.
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        campo(QString(), e);
    campo(QStringLiteral("Código concessionária"), Edit4);
    resize(420, 330);
}

bool TfoGeraSeiKodrima::executa()
{
    OpcoesConcessionaria o;
    // The || chain stops at the first field that fails, so one field is reported at a time. The
    // record may be half filled by then, but it is local and is dropped on return.
    if (!leData(MaskEdit1, QStringLiteral("Data"), o.data) || !leInteiro(Edit1, QStringLiteral("Historicos"), o.historicos[0]) ||
        !leInteiro(Edit2, QStringLiteral("Historicos"), o.historicos[1]) ||
        !leInteiro(Edit3, QStringLiteral("Historicos"), o.historicos[2]) ||
        !leInteiro(Edit4, QStringLiteral("Código concessionária"), o.concessionaria))
        return false;
    // Only the folder of the chosen file is used: the dated folder goes under it.
    const std::optional<QString> c = escolheArquivoSalvar(QStringLiteral("Gravar arquivos em"),
                                                          pastaExportacao(QStringLiteral("PastaSei")), QStringLiteral("CLIENTES.DAT"));
    if (!c)
        return false;
    o.raiz = QFileInfo(*c).absolutePath();
    const ResultadoConcessionaria r = GeraArquivosConcessionaria(bancoEmpresa(), o);
    // Success needs both a folder in the result and a run that was not stopped; a stopped run
    // counts as false even when its folder exists.
    return !r.pasta.isEmpty() && !r.parado;
}

} // namespace krav
