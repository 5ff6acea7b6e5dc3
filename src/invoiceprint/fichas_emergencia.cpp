/*
 * Builds the papers that go with a dangerous-goods invoice. The emergency sheets are reports made
 * of bands of positioned labels; the envelope is a text page on the print engine. For the sheets
 * per number, onusDaNota gives the numbers, itensDoOnu the descriptions behind each one, and
 * relatorioFichaOnu the layout, both queries sharing one ChaveFichaOnu. The report functions only
 * return a report, while imprimeEnvelope opens an output and prints.
 */
#include "invoiceprint/fichas_emergencia.h"

#include "data/banco.h"
#include "print/motor_impressao.h"

#include <QSqlQuery>

namespace krav {

double mm(double milimetros) { return milimetros * UnidadesPorPolegada / 25.4; }

int classeRiscoProduto(const QString& classe)
{
    // The whole text must equal one of these entries, so "3.1", "33" or a 3 followed by two blanks
    // falls through to 0.
    static const QStringList tres{QStringLiteral("3"), QStringLiteral("3 "), QStringLiteral(" 3"), QStringLiteral("03")};
    static const QStringList nove{QStringLiteral("9"), QStringLiteral("9 "), QStringLiteral(" 9"), QStringLiteral("09")};
    if (tres.contains(classe))
        return 3;
    if (nove.contains(classe))
        return 9;
    return 0;
}

namespace {

/// Letter, portrait, 10 mm margins.
RelatorioGrafico cartaEmergencia()
{
    RelatorioGrafico r;
    r.titulo = QStringLiteral("Ficha de Emergência");
    r.larguraPagina = 8.5 * UnidadesPorPolegada;
    r.alturaPagina = 11 * UnidadesPorPolegada;
    r.margem = mm(10);
    return r;
}

FonteItem fonte(double pontos, bool negrito = false)
{
    FonteItem f;
    f.pontos = pontos;
    f.negrito = negrito;
    return f;
}

} // namespace

RelatorioGrafico relatorioFichaEmergencia(const QString& nome1, const QString& formula, const QString& nome2, bool classe3)
{
    RelatorioGrafico r = cartaEmergencia();
    BandaRelatorio b;
    b.tipo = BandaRelatorio::Tipo::Detalhe;
    b.altura = mm(72.8);
    b.itens = {
        ItemRelatorio::rotulo(mm(70.1), mm(10.1), QStringLiteral("NOME APROPRIADO PARA EMBARQUE"), fonte(12, true)),
        ItemRelatorio::rotulo(mm(70.1), mm(14.8), QStringLiteral("Nome Comercial: ") + nome1 + QStringLiteral(" - ") + formula,
                              fonte(10)),
        ItemRelatorio::rotulo(mm(70.1), mm(19.3), QStringLiteral("Nome Técnico: ") + nome2, fonte(10)),
        ItemRelatorio::rotulo(mm(70.1), mm(23.8), QStringLiteral("Material relacionado com tintas"), fonte(10)),
    };
    if (classe3) {
        b.itens.push_back(ItemRelatorio::rotulo(mm(177.3), mm(31.5), QStringLiteral("30"), fonte(12, true)));
        b.itens.push_back(ItemRelatorio::rotulo(mm(131.2), mm(60.9), QStringLiteral("Grupo de embalagem: II"), fonte(12, true)));
    }
    r.bandas.push_back(b);
    return r;
}

QStringList onusDaNota(Banco& b, const ChaveFichaOnu& k)
{
    // Both tables are ensured before the query names them. itensDoOnu reads the same two without
    // this step, so it counts on onusDaNota having run first.
    for (const char* t : {"Estproma", "Notai"})
        b.garanteTabela(QString::fromLatin1(t));
    // The bound values follow the eleven placeholders in order: the branch for ESTPROMA, the five
    // excluded numbers, then the branch again and the rest of the document key for NOTAI. A change
    // to the SQL needs the same change in the list.
    QSqlQuery q = b.executa(
        QStringLiteral("SELECT DISTINCT COD_ONU FROM ESTPROMA WHERE FILIAL = ? AND COD_ONU <> ? AND COD_ONU <> ? AND "
                       "COD_ONU <> ? AND COD_ONU <> ? AND COD_ONU <> ? AND COD_REDUZ IN (SELECT DISTINCT COD_REDUZ FROM "
                       "NOTAI WHERE FILIAL = ? AND NUM_NOTA = ? AND TIPO_NOTA = ? AND COD_CLIFOR = ? AND DT_ENTRADA = ?) "
                       "ORDER BY COD_ONU"),
        {k.filial, QString(), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("000"), QStringLiteral("0000"),
         k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date)});
    QStringList r;
    while (q.next())
        // An empty number stored as null is no number either.
        if (!q.value(0).isNull() && !q.value(0).toString().isEmpty())
            r << q.value(0).toString();
    return r;
}

QStringList itensDoOnu(Banco& b, const ChaveFichaOnu& k, const QString& onu)
{
    // There is no DISTINCT here, so a product on two item lines gives two descriptions, in item
    // order.
    QSqlQuery q = b.executa(
        QStringLiteral("SELECT A.DESCR_PROD FROM NOTAI A, ESTPROMA B WHERE A.FILIAL = ? AND A.NUM_NOTA = ? AND "
                       "A.TIPO_NOTA = ? AND A.COD_CLIFOR = ? AND A.DT_ENTRADA = ? AND B.FILIAL = A.FILIAL AND "
                       "B.COD_REDUZ = A.COD_REDUZ AND B.COD_ONU = ? ORDER BY A.NUM_ITEM"),
        {k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date), onu});
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

RelatorioGrafico relatorioFichaOnu(const QStringList& descricoes, const QString& onu)
{
    RelatorioGrafico r = cartaEmergencia();
    BandaRelatorio titulo;
    titulo.tipo = BandaRelatorio::Tipo::CabecalhoPagina;
    titulo.altura = mm(20.7);
    titulo.itens = {ItemRelatorio::rotulo(mm(62.0), mm(6.4), QStringLiteral("Nome Apropriado para Embarque:"), fonte(9)),
                    ItemRelatorio::rotulo(mm(62.0), mm(11.0), QStringLiteral("Líquido Inflamável N.E."), fonte(10, true))};
    r.bandas.push_back(titulo);
    // Each description gets a 4.4 mm band of its own. With an empty list only the header band is
    // left, and the number appears nowhere.
    for (qsizetype i = 0; i < descricoes.size(); ++i) {
        BandaRelatorio linha;
        linha.tipo = BandaRelatorio::Tipo::Detalhe;
        linha.altura = mm(4.4);
        linha.itens.push_back(ItemRelatorio::rotulo(mm(61.2), 0, descricoes[i], fonte(10, true)));
        if (i == 0)
            linha.itens.push_back(ItemRelatorio::rotulo(mm(161.9), 0, onu, fonte(10)));
        r.bandas.push_back(linha);
    }
    return r;
}

void compoeEnvelope(MotorImpressao& m, const DadosEnvelope& d)
{
    m.ModoImpressao = QLatin1Char('T');
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = 80;
    m.QtdColunasPagina = 136;
    m.LinhaAtual = 1;
    m.LimpaPagina();
    // In ESC/P, ESC 0 sets the line spacing to 1/8 inch and ESC 2 returns it to 1/6. The second is
    // placed at row 58, below the last text, so that the whole envelope prints at the narrow
    // spacing.
    m.ImprimeTextoPosicao(1, 1, QStringLiteral("\x1b") + QLatin1Char('0'));
    if (d.conhecimento)
        m.ImprimeTextoPosicao(20, 48, QStringLiteral("XX"));
    if (d.ficha)
        m.ImprimeTextoPosicao(22, 48, QStringLiteral("XX"));
    if (d.nota) {
        m.ImprimeTextoPosicao(24, 48, QStringLiteral("XX"));
        m.ImprimeTextoPosicao(24, 70, d.numero);
    }
    // The cuts keep the texts of row 54 apart: 26 characters from column 1 end at 26, 36 from
    // column 32 end at 67, and 17 from column 72 end at 88.
    m.ImprimeTextoPosicao(54, 1, d.transportadora.left(26));
    m.ImprimeTextoPosicao(54, 32, d.destinatario.left(36));
    m.ImprimeTextoPosicao(54, 72, d.cidade.left(17));
    m.ImprimeTextoPosicao(58, 80, QStringLiteral("\x1b") + QLatin1Char('2'));
}

bool imprimeEnvelope(MotorImpressao& m, const DadosEnvelope& d)
{
    // The page is composed after the dialog because compoeEnvelope sets ModoImpressao itself, over
    // the dialog's choice. False covers a refused dialog, a failed open and a failed page alike;
    // once open, the output is closed whether or not the page went out.
    if (!m.SelecionaTipoImpressao())
        return false;
    compoeEnvelope(m, d);
    if (!m.AbreSaidaImpressao())
        return false;
    const bool ok = m.ImprimePagina();
    m.FechaSaidaImpressao();
    return ok;
}

} // namespace krav
