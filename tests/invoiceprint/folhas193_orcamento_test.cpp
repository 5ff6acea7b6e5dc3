// Model 193's sale sheet and the quote of models 13 and 43 on the
// plain-line sheet engine.
#include "core/formato.h"
#include "invoiceprint/folha_linhas.h"
#include "invoiceprint/impressao_fixture.h"
#include "invoiceprint/leiautes_nota.h"
#include "print/TfoQtdCopias.h"

#include <QSpinBox>
#include <memory>

using namespace krav;
using krav::teste::Casa;
using krav::teste::gravaLinha;

namespace {

class FolhasDeVenda : public teste::ImpressaoNotaFixture {
protected:
    void confirma(int copias = 1)
    {
        roteiro.dialogo("TfoTipoImpr", [](QDialog&) { return QDialog::Rejected; })
            .dialogo("TfoQtdCopias", [copias](QDialog& d) {
                d.findChild<QSpinBox*>()->setValue(copias);
                static_cast<TfoQtdCopias&>(d).Button1Click();
                return QDialog::Accepted;
            })
            .mensagem(Casa::texto("Confirma Emissao"), Botao::Sim);
    }
    QStringList linhas() const
    {
        QStringList l = QString::fromLatin1(saida()).split("\r\n");
        l.removeLast();
        return l;
    }
    static QByteArray junta(const QStringList& l)
    {
        QByteArray r;
        for (const QString& s : l)
            r += s.toLatin1() + "\r\n";
        return r;
    }
};

QStringList clienteLinhas()
{
    return {"Cliente.: 000123 - CLIENTE TESTE LTDA    []",
            "CGC.....: 12345678000199" + QString(16, ' ') + "Insc.Estad: 110042490114",
            "Endereco: RUA DAS FLORES,45  CENTRO - SAO PAULO/SP - 01001000"};
}

/// Model 193, a branch with percentage discounts: 2 x 100,00 less 10%
/// prints 10,00% and 180,00; the observation line; the product not
/// registered told and left out; a sheet of 33 lines.
TEST_P(FolhasDeVenda, Modelo193Folha)
{
    banco().executa("UPDATE Filial SET TIPODESCIT = 'P'");
    cabecalhoNota({{"OBSERVACAO", "ENTREGAR PELA MANHA"}});
    produto(1, "84000001");
    item(1, 1, 2, 100, 180.0, {{"VLR_DESCIT", 10.0}, {"Unid_Pad", "UN"}});
    item(2, 99, 1, 10);
    duplicata("4567/1", QDate(2023, 9, 15), 180);
    confirma();
    roteiro.mensagem(Casa::texto("Produto nao cadastrado"), Botao::Ok);

    ASSERT_TRUE(ImprimeFolhaLinhas(configModelo193(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    QStringList l;
    l << "\x12*" + QString(77, '=') + "*" << QString("\x1BW\x01MATRIZ\x1BW") + QChar(0)
      << QString("CGC:    INSC.EST:    FONE: ").leftJustified(70) + "Pagina:1" << " " << "NF: 0004567    15/08/2023" << " ";
    l << clienteLinhas();
    l << "Fone....: 33334444  " + QString("  ") + QString(10, ' ') + "     Vendedor: 000  " + QString(25, ' ')
      << "Observ..: ENTREGAR PELA MANHA" << "\x0F" + QString(136, '-')
      << "4567/1  15/09/23      180,00  " + QString(10, ' ') + "  " << "\x0F" + QString(136, '-')
      << "Item  Codigo   Vlr.Unit.  Un.  Quant.  E S P E C I F I C A C A O" + QString(40, ' ') +
             "Vlr.Item   Desconto    Vlr.Total"
      << QString(136, '-');
    l << "0001  000001      100,00  UN     2,00  " + QString("PRODUTO 1").leftJustified(60) + "       200,00     10,00% " +
             "      180,00";
    while (l.size() < 27)
        l << " ";
    l << QString(136, '=') << "Assinatura: " + QString(97, ' ') + "Total geral:        180,00" << QString(136, '=');
    while (l.size() < 33)
        l << " ";
    EXPECT_EQ(saida(), junta(l));
}

/// Model 193's closing: header and items in 26 lines give a sheet of 33
/// with the signature on line 29; in 27 lines, one of 66 with it on line
/// 61. Without percentage discounts the discount is an amount ("$ ").
TEST_P(FolhasDeVenda, Modelo193PreenchimentoEDesconto)
{
    struct Caso {
        int itens, linhas, assinatura;
    };
    const Caso casos[] = {{11, 33, 29}, {12, 66, 61}};
    cabecalhoNota();
    produto(1, "84000001");
    duplicata("4567/1", QDate(2023, 9, 15), 180);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.itens);
        banco().executa("DELETE FROM Notai");
        for (int k = 1; k <= c.itens; ++k)
            item(k, 1, 2, 100, 190.0, {{"VLR_DESCIT", 10.0}});
        confirma();
        ASSERT_TRUE(ImprimeFolhaLinhas(configModelo193(), entrada(), motor));
        const QStringList l = linhas();
        EXPECT_EQ(l.size(), c.linhas);
        EXPECT_TRUE(l.value(c.assinatura - 1).startsWith("Assinatura: ")) << l.value(c.assinatura - 1).toStdString();
        EXPECT_TRUE(l.value(15).endsWith("     10,00$       190,00")) << l.value(15).toStdString();
    }
}

/// The quote: an item sold by the piece (4 pieces of 2 at 30,00) prints
/// its price unit, 4 and 15,00 and adds 2 to the quantity total; the
/// items start on row 12; the discount and the filler do not count as
/// rows; two of four observation lines; a bare line feed at the end.
TEST_P(FolhasDeVenda, OrcamentoModelos13e43)
{
    cabecalhoNota({{"VLR_NOTA", 55.0}, {"VLR_DESCON", 5.0}});
    produto(1, "84000001");
    item(1, 1, 2, 30, 60.0, {{"QTD_PECAS", 4.0}, {"UnidPreco", "PC"}, {"Unid_Pad", "M3"}});
    duplicata("4567/1", QDate(2023, 9, 15), 55);
    for (int k = 1; k <= 4; ++k)
        gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 4567}, {"DT_ENTRADA", teste::kDiaNota},
                                {"Seq_Obs", k}, {"OBSERFAT", QString("OBSERVACAO %1").arg(k)}});
    confirma();

    ASSERT_TRUE(ImprimeFolhaLinhas(configModelo13Consumidor(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    QStringList l;
    l << "\x12*" + QString(77, '=') + "*"
      << QString("\x1BW\x01 \x1BW") + QChar(0) + QString(10, ' ') + "ORCAMENTO: 0004567    15/08/2023 "
      << QString(54, ' ') + "Pagina.:1" << " ";
    l << clienteLinhas();
    l << "Fone....: 33334444  " + QString("  ") + QString(10, ' ') + QString(8, ' ') + "Transporte: " + QString(25, ' ')
      << "Vendedor: 000  " + QString(25, ' ') << "\x0F" + QString(132, '-')
      << "4567/1     15/09/23          55,00" + QString(12, ' ') << "\x0F" + QString(132, '-')
      << "Item    Cod. Unid. Qt.total E S P E C I F I C A C A O" + QString(24, ' ') + "       $ Unit.     Desc       $ Total"
      << QString(132, '-');
    l << "0001  000001  PC       4,00 " + QString("PRODUTO 1").leftJustified(50) + "       15,00" + QString(5, ' ') +
             " 0,00         60,00";
    l << QString(103, ' ') + "DESCONTO:         5,00";
    for (int k = 0; k < 24 - 13; ++k)
        l << " ";
    l << QString(132, '=') << "OBSERVACAO 1" << "OBSERVACAO 2" << ""
      << "Assinatura: ________________________________________________" + QString(10, ' ') + "Quant. total:          2,00" +
             QString(5, ' ') + "Total geral:         55,00"
      << QString(132, '=');
    EXPECT_EQ(saida(), junta(l) + "\n");
}

/// Model 192's page head in the page buffer, page `pagina` of `linhas` rows.
template <typename P>
void cabecalho192(P& p, int pagina)
{
    QStringList l;
    l << "\x12*" + QString(77, '=') + "*" << "MATRIZ" + QString(10, ' ') + "NF: 0004567    15/08/2023"
      << QString("CGC:      INSC.EST:").leftJustified(70) + "Pagina.:" + QString::number(pagina);
    l << clienteLinhas();
    l << "Fone....: 33334444  " + QString("  ") + QString(10, ' ') + QString(8, ' ') + "Transporte: " + QString(25, ' ')
      << "Vendedor: 000  " + QString(25, ' ') << QString(80, '-') << "4567/1  15/09/23      100,00  " + QString(10, ' ') + "  "
      << QString(80, '-') << "ITEM CODIGO VLR.UNIT UN     QUANT E S P E C I F I C A C A O            VLR.TOTAL"
      << QString(80, '-');
    for (int k = 0; k < l.size(); ++k)
        p.poe(k + 1, 1, l[k]);
}

/// Model 192 composes pages of the set-up's lines per page: 38 items on
/// pages of 30 rows take three pages numbered 1 to 3, each item a row from
/// row 15 (one empty row under the head); two copies of a one-page
/// document number their pages 1 and 2. The closing: "TOTAL: " with the
/// lines' sum, "DESCONTO: " taken from it for "Total geral: ".
TEST_P(FolhasDeVenda, Modelo192PaginasNoBuffer)
{
    struct Caso {
        int itens, copias;
        double desconto;
    };
    produto(1, "84000001");
    duplicata("4567/1", QDate(2023, 9, 15), 100);
    for (const Caso c : {Caso{38, 1, 0}, Caso{1, 2, 15}}) {
        SCOPED_TRACE(c.itens);
        for (const char* t : {"Notas", "Notai"})
            banco().executa(QString("DELETE FROM %1").arg(t));
        QFile::remove(caminho("saida.prn"));
        cabecalhoNota({{"VLR_DESCON", c.desconto}});
        for (int k = 1; k <= c.itens; ++k)
            item(k, 1, 1, k == 1 && c.itens == 1 ? 115 : 10, {}, {{"Unid_Pad", "UN"}});
        motor.LinhasPorPagina = 30;
        confirma(c.copias);

        ASSERT_TRUE(ImprimeFolhaLinhas(configModelo192(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        QByteArray esperado;
        int pagina = 0;
        for (int copia = 0; copia < c.copias; ++copia) {
            std::unique_ptr<Pagina> p;
            int l = 31;
            auto desce = [&](int n) {
                l += n;
                if (l > 30) {
                    if (p)
                        esperado += p->bytes();
                    p = std::make_unique<Pagina>(30, 80);
                    cabecalho192(*p, ++pagina);
                    l = 15;
                }
            };
            Moeda soma;
            for (int k = 1; k <= c.itens; ++k) {
                desce(1);
                const QString preco = c.itens == 1 ? "  115,00" : "   10,00";
                p->poe(l, 1, QString("%1 000001 %2 UN      1,00 ").arg(k, 4, 10, QChar('0')).arg(preco) +
                                 QString("PRODUTO 1").leftJustified(35) + " " + QString(preco).rightJustified(10));
                soma += Moeda::deDouble(c.itens == 1 ? 115 : 10);
            }
            desce(1);
            p->poe(l, 1, QString(61, ' ') + "TOTAL: " + Format("%12.2n", {soma}));
            if (c.desconto != 0) {
                desce(1);
                p->poe(l, 1, QString(58, ' ') + "DESCONTO: " + Format("%12.2n", {Moeda::deDouble(c.desconto)}));
                soma -= Moeda::deDouble(c.desconto);
            }
            desce(4);
            p->poe(l, 1, QString(80, '='));
            desce(2);
            p->poe(l, 1, "Assinatura:" + QString(42, ' ') + "Total geral: " + Format("%14.2n", {soma}));
            desce(1);
            p->poe(l, 1, QString(80, '='));
            esperado += p->bytes();
        }
        EXPECT_EQ(pagina, c.itens == 38 ? 3 : 2);
        EXPECT_EQ(saida(), esperado);
    }
}

/// The "VALE:" voucher (installation 131) and the quote of models 200 and
/// 205 from one document: an item sold by the piece (4 pieces of 2 at
/// 30,00) and one of a product missing from the registry (told, left
/// out). The voucher puts the quantity before the unit and the pieces'
/// quantity at the end, lists the observations after the items for 131,
/// and signs with the total only; model 200 prints the product's
/// reference up to its first ".", the freight line, a six-digit number,
/// the first two observations and the quantity total.
TEST_P(FolhasDeVenda, ValeEOrcamento200)
{
    cabecalhoNota({{"VLR_NOTA", 55.0}, {"FRETE_NO", 7.5}});
    produto(1, "84000001");
    banco().executa("UPDATE Estproma SET REFERENCIA = 'AB.12.3'");
    item(1, 1, 2, 30, 60.0, {{"QTD_PECAS", 4.0}, {"UnidPreco", "PC"}, {"Unid_Pad", "M3"}});
    item(2, 99, 1, 10);
    duplicata("4567/1", QDate(2023, 9, 15), 55);
    for (int k = 1; k <= 3; ++k)
        gravaLinha("Obserfat", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 4567}, {"DT_ENTRADA", teste::kDiaNota},
                                {"Seq_Obs", k}, {"OBSERFAT", QString("OBSERVACAO %1").arg(k)}});
    const QString fone = "Fone....: 33334444  " + QString("  ") + QString(10, ' ') + QString(8, ' ') + "Transporte: " +
                         QString(25, ' ');
    auto cabecalho = [&](const QString& titulo, const QStringList& depoisDoVendedor, const QString& titulos) {
        QStringList l;
        l << "\x12*" + QString(77, '=') + "*"
          << QString("\x1BW\x01 \x1BW") + QChar(0) + QString(10, ' ') + titulo + "    15/08/2023 "
          << QString(54, ' ') + "Pagina.:1" << " ";
        l << clienteLinhas() << fone << "Vendedor: 000  " + QString(25, ' ') << depoisDoVendedor
          << "\x0F" + QString(132, '-') << "4567/1     15/09/23          55,00" + QString(12, ' ')
          << "\x0F" + QString(132, '-') << titulos << QString(132, '-');
        return l;
    };
    const QString descricao = QString("PRODUTO 1").leftJustified(50);
    const QString assinatura = "Assinatura: ________________________________________________";

    contexto().FatModNf = 131;
    confirma();
    roteiro.mensagem(Casa::texto("Produto nao cadastrado"), Botao::Ok);
    ASSERT_TRUE(ImprimeFolhaLinhas(configModelo131Consumidor(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
    QStringList l = cabecalho("VALE: 0004567", {},
                              "Item    Cod. Qt.total Unid. Formula    E S P E C I F I C A C A O" + QString(24, ' ') +
                                  "       $ Unit.     Desc       $ Total  Quant");
    l << "0001  000001     4,00  PC   " + descricao + "       15,00     " + " 0,00         60,00    2,00 ";
    l << "" << "OBSERVACAO 1" << "OBSERVACAO 2" << "OBSERVACAO 3";
    for (int k = 0; k < 24 - 17; ++k)
        l << " ";
    l << QString(132, '=') << "" << assinatura + QString(40, ' ') + "Total geral:         55,00" << QString(132, '=');
    EXPECT_EQ(saida(), junta(l) + "\n");

    QFile::remove(caminho("saida.prn"));
    contexto().FatModNf = 200;
    confirma();
    roteiro.mensagem(Casa::texto("Produto nao cadastrado"), Botao::Ok);
    ASSERT_TRUE(ImprimeFolhaLinhas(configModelo200(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
    l = cabecalho("ORCAMENTO: 004567", {"Frete:       7,50"},
                  "Item      Cod. Unid. Qt.total E S P E C I F I C A C A O" + QString(24, ' ') +
                      "       $ Unit.     Desc       $ Total");
    l << "0001  AB  PC       4,00 " + descricao + "       15,00     " + " 0,00         60,00";
    for (int k = 0; k < 24 - 13; ++k)
        l << " ";
    l << QString(132, '=') << "OBSERVACAO 1" << "OBSERVACAO 2" << ""
      << assinatura + QString(10, ' ') + "Quant. total:          2,00" + QString(5, ' ') + "Total geral:         55,00"
      << QString(132, '=');
    EXPECT_EQ(saida(), junta(l) + "\n");
}

} // namespace

namespace {

/// The quotes of models 99 and 45: their header lines before the client's,
/// the items' column titles and one line of item 1 (2 x 30,00) with the
/// description's columns given.
QStringList cabecalhoOrcamento(const QString& titulo, const QString& fone, bool completo)
{
    QStringList l;
    l << "\x12*" + QString(77, '=') + "*" << titulo;
    if (completo) {
        l << fone + QString(21, ' ') + "Pagina.:1" << " ";
        l << "Cliente.: 000123 - CLIENTE TESTE LTDA    []"
          << "CGC.....: 12345678000199" + QString(16, ' ') + "Insc.Estad: 110042490114"
          << "Endereco: RUA DAS FLORES,45  CENTRO - SAO PAULO/SP"
          << "Fone....: 33334444  " + QString("  ") + QString(10, ' ') + QString(8, ' ') + "Transporte: " + QString(25, ' ')
          << "Vendedor: 000  " + QString(25, ' ');
    } else {
        l << "Cliente.: 000123 - CLIENTE TESTE LTDA    []";
    }
    l << "\x0F" + QString(132, '-') << "4567/1     15/09/23          60,00" + QString(12, ' ') << "\x0F" + QString(132, '-')
      << "Item    Cod. Unid. Qt.total E S P E C I F I C A C A O" + QString(35, ' ') + "       $ Unit.     Desc       $ Total"
      << QString(132, '-');
    return l;
}

QString linhaOrcamento(const QString& descricao)
{
    return "0001  000001 UN        2,00 " + descricao + "      30,00" + QString(5, ' ') + " 0,00         60,00";
}

/// The closing after `linhas` counted rows: the lines not counted, the
/// fill to row 55, the signature with the document's total, a form feed.
QStringList fechamentoOrcamento(int linhas, const QStringList& naoContadas = {})
{
    QStringList l = naoContadas;
    for (int k = linhas; k < 55; ++k)
        l << " ";
    l << QString(132, '=') << ""
      << "Assinatura: ________________________________________________" + QString(40, ' ') + "Total geral:         60,00"
      << QString(132, '=');
    return l;
}

} // namespace

/// Model 99's quote: the full header asked once in the program's run. Yes
/// prints it with the installation's firm and telephone and the batch of
/// the item whose goods the line returns from processing; answered No,
/// three copies print the short header, each ending with a form feed, and
/// a later quote asks nothing.
TEST_P(FolhasDeVenda, Orcamento99)
{
    textosOrcamento99() = {"FIRMA TESTE", "FONE 3333-4444"};
    cabecalhoNota({{"VLR_NOTA", 60.0}});
    produto(1, "84000001");
    item(1, 1, 2, 30, 60.0, {{"Unid_Pad", "UN"}});
    duplicata("4567/1", QDate(2023, 9, 15), 60);
    const QDate origem(2023, 7, 1);
    QVariantMap ligacao{{"Filial", 1}, {"OCodClifor", 123}, {"ONum_Nota", 100}, {"OTipo_Nota", 1}, {"OData_Ent", origem},
                        {"ONum_Item", 1}, {"DCodClifor", 0}};
    gravaLinha("BENEF", ligacao);
    ligacao.insert({{"DCodClifor", 123}, {"DNum_Nota", 4567}, {"DTipo_Nota", 1}, {"DData_Ent", teste::kDiaNota}, {"DNum_Item", 1}});
    gravaLinha("BENEF", ligacao);
    gravaLinha("Notai", {{"Filial", 1}, {"Cod_Clifor", 123}, {"Num_Nota", 100}, {"Tipo_Nota", 1}, {"DT_ENTRADA", origem},
                         {"Num_Item", 1}, {"Cod_Reduz", 1}, {"Lote", "L-778"}});
    const QString titulo = "FIRMA TESTE   ORCAMENTO: 0004567    15/08/2023 ";
    const QString linha = linhaOrcamento(QString("PRODUTO 1").leftJustified(40) + " " + QString("L-778").leftJustified(20) + " ");
    struct Caso {
        QString respostaAntes;
        int copias;
        std::optional<Botao> resposta;
        bool completo;
    };
    for (const Caso& c : {Caso{"", 1, Botao::Sim, true}, Caso{"", 3, Botao::Nao, false}, Caso{"N", 1, {}, false}}) {
        SCOPED_TRACE(c.copias);
        respostaCabecalhoCompleto99() = c.respostaAntes;
        QFile::remove(caminho("saida.prn"));
        confirma(c.copias);
        if (c.resposta)
            roteiro.mensagem(Casa::texto("Imprimir cabeçalho completo?"), *c.resposta);

        ASSERT_TRUE(ImprimeNotaModelo99Consumidor(banco(), entrada(), motor));
        EXPECT_EQ(roteiro.pendentes(), 0);

        QByteArray esperado;
        for (int k = 0; k < c.copias; ++k)
            esperado += junta(cabecalhoOrcamento(titulo, "FONE 3333-4444", c.completo) << linha << fechamentoOrcamento(13)) +
                        "\x0C";
        EXPECT_EQ(saida(), esperado);
    }
    EXPECT_EQ(respostaCabecalhoCompleto99(), "N");
    respostaCabecalhoCompleto99().clear();
}

/// Model 99's quote over three pages: 48 items under the first header,
/// the 49th on the last line of the header written again (page 2), 49
/// under that one, the 98th on page 3, then the fill from its line.
TEST_P(FolhasDeVenda, Orcamento99PaginasSeguintes)
{
    textosOrcamento99() = {"FIRMA TESTE", "FONE 3333-4444"};
    respostaCabecalhoCompleto99() = "S";
    const int itens = 98;
    cabecalhoNota({{"VLR_NOTA", 60.0 * itens}});
    produto(1, "84000001");
    for (int k = 1; k <= itens; ++k)
        item(k, 1, 2, 30, 60.0, {{"Unid_Pad", "UN"}});
    duplicata("4567/1", QDate(2023, 9, 15), 60);
    const QString titulo = "FIRMA TESTE   ORCAMENTO: 0004567    15/08/2023 ";
    confirma();
    ASSERT_TRUE(ImprimeNotaModelo99Consumidor(banco(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);
    QStringList l;
    int pagina = 0;
    for (int k = 1; k <= itens; ++k) {
        if (k == 1 || k == 49 || k == 98)
            l << cabecalhoOrcamento(titulo, "FONE 3333-4444", true)
                     .replaceInStrings("Pagina.:1", "Pagina.:" + QString::number(++pagina));
        l << QString("%1").arg(k, 4, 10, QChar('0')) +
                 linhaOrcamento(QString("PRODUTO 1").leftJustified(40) + " " + QString(20, ' ') + " ").mid(4);
    }
    l << fechamentoOrcamento(12).replaceInStrings("Total geral:         60,00",
                                                  "Total geral:" + Format("%14.2n", {Moeda::deInteiro(60 * itens)}));
    EXPECT_EQ(pagina, 3);
    EXPECT_EQ(saida(), junta(l) + "\x0C");
    respostaCabecalhoCompleto99().clear();
}

/// Model 45's quote: always the full header, with the branch's name and the
/// number in six digits; the description in 45 columns; the delivery
/// notice, then the discount, then the fill.
TEST_P(FolhasDeVenda, Orcamento45)
{
    textosOrcamento45() = {"", "FONE 45"};
    cabecalhoNota({{"VLR_NOTA", 60.0}, {"VLR_DESCON", 5.0}});
    produto(1, "84000001");
    item(1, 1, 2, 30, 60.0, {{"Unid_Pad", "UN"}});
    duplicata("4567/1", QDate(2023, 9, 15), 60);
    confirma();

    ASSERT_TRUE(ImprimeFolhaLinhas(configModelo45Consumidor(), entrada(), motor));
    EXPECT_EQ(roteiro.pendentes(), 0);

    const QStringList aviso{"", "*** FAVOR CONFERIR A MERCADORIA NO ATO DA ENTREGA ***", "",
                            QString(103, ' ') + "DESCONTO:         5,00"};
    EXPECT_EQ(saida(), junta(cabecalhoOrcamento("MATRIZ   ORCAMENTO: 004567    15/08/2023 ", "FONE 45", true)
                             << linhaOrcamento(QString("PRODUTO 1").leftJustified(45) + QString(15, ' '))
                             << fechamentoOrcamento(13, aviso)) +
                           "\x0C");
}

KRAV_NOS_DOIS_MOTORES(FolhasDeVenda);
