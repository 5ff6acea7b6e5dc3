/*
 * Reads a period, an EDI code and six stock history codes from the form and passes them to
 * GeraArquivoEdiUni5. The constructor lays the histories out as two groups of three, and executa
 * relies on that same grouping to sort them into sales and processing. The first value refused
 * ends executa before the export starts.
 */
#include "nfe/TfoGeraArquivoNotasEDIUni5.h"

#include "core/dialogos.h"
#include "data/sessao.h"
#include "nfe/edi_uni5.h"

#include <QLineEdit>

namespace krav {

TfoGeraArquivoNotasEDIUni5::TfoGeraArquivoNotasEDIUni5(QWidget* pai)
    : TelaExportacao(QStringLiteral("Gera arquivo notas EDI Uni5"), pai)
{
    setObjectName(QStringLiteral("TfoGeraArquivoNotasEDIUni5"));
    MaskEdit1 = edita("MaskEdit1", 110, "99/99/9999;_", "");
    MaskEdit2 = edita("MaskEdit2", 110, "99/99/9999;_", "");
    Edit1 = edita("Edit1", 110, nullptr, "");
    Edit1->setMaxLength(8);
    // The six histories start at "0" and their mask limits them to three digits.
    meHist1 = edita("meHist1", 50, "999;_", "0");
    meHist2 = edita("meHist2", 50, "999;_", "0");
    meHist3 = edita("meHist3", 50, "999;_", "0");
    MaskEdit3 = edita("MaskEdit3", 50, "999;_", "0");
    MaskEdit4 = edita("MaskEdit4", 50, "999;_", "0");
    MaskEdit5 = edita("MaskEdit5", 50, "999;_", "0");
    campo(QStringLiteral("Data emissão inicial"), MaskEdit1);
    campo(QStringLiteral("Data emissão final"), MaskEdit2);
    campo(QStringLiteral("Codigo EDI"), Edit1);
    secao(QStringLiteral("Históricos Venda"));
    for (QLineEdit* e : {meHist1, meHist2, meHist3})
        campo(QString(), e);
    secao(QStringLiteral("Históricos Beneficiamento"));
    for (QLineEdit* e : {MaskEdit3, MaskEdit4, MaskEdit5})
        campo(QString(), e);
    resize(420, 420);
}

bool TfoGeraArquivoNotasEDIUni5::executa()
{
    // Every typed value is checked before anything is read.
    OpcoesEdiUni5 o;
    if (!lePeriodo(MaskEdit1, QStringLiteral("Data emissão inicial"), MaskEdit2, QStringLiteral("Data emissão final"), o.inicio,
                   o.fim))
        return false;
    o.codigoEdi = Edit1->text();
    // The order decides the destination: positions 0 to 2 fill vendas and 3 to 5 fill
    // beneficiamento, so MaskEdit4, at position 4, lands in beneficiamento[1].
    QLineEdit* historicos[] = {meHist1, meHist2, meHist3, MaskEdit3, MaskEdit4, MaskEdit5};
    for (int i = 0; i < 6; ++i) {
        const Faixa h = leInteiroDigitado(QStringLiteral("Histórico"), historicos[i]->text().trimmed());
        // All six share the label "Histórico" in the message, so the field passed to recusa is
        // what tells them apart. The value may be dereferenced below only because this check has
        // returned on an error.
        if (!h.erro.isEmpty()) {
            recusa(h.erro, historicos[i]);
            return false;
        }
        (i < 3 ? o.vendas[i] : o.beneficiamento[i - 3]) = *h.valor;
    }
    o.escolheArquivo = [](const QString& nome) {
        // A cancelled dialog is passed on as an empty optional; no default name is put in its
        // place.
        return escolheArquivoSalvar(QStringLiteral("Gravar arquivo em"), pastaExportacao(QStringLiteral("PastaArquivosEdi")), nome,
                                    QStringLiteral("TXT"));
    };
    // Nothing written (said by the run): the window stays for another try.
    return !GeraArquivoEdiUni5(bancoEmpresa(), o, andamento()).arquivo.isEmpty();
}

} // namespace krav
