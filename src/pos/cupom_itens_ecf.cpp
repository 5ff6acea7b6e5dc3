#include "pos/cupom_itens_ecf.h"

#include "core/dialogos.h"
#include "pos/bibliotecas_ecf.h"
#include "pos/comandos_ecf.h"
#include "pos/impressora_fiscal.h"

namespace krav {

namespace {

const QChar kEsc(27);

/// Whole units of 10^-casas, cut toward zero.
qint64 unidadesCortadas(Moeda v, int casas)
{
    qint64 divisor = 1;
    for (int k = casas; k < 4; ++k)
        divisor *= 10;
    return v.unidades() / divisor;
}

/// Whole units of 10^-casas, half away from zero.
qint64 unidadesArredondadas(Moeda v, int casas)
{
    qint64 divisor = 1;
    for (int k = casas; k < 4; ++k)
        divisor *= 10;
    const qint64 u = v.unidades();
    const qint64 meio = divisor / 2;
    return divisor == 1 ? u : (u >= 0 ? (u + meio) / divisor : (u - meio) / divisor);
}

QString digitos(qint64 v, int largura)
{
    return QStringLiteral("%1").arg(v, largura, 10, QLatin1Char('0'));
}

void mostraNumero(const QString& texto, int n)
{
    dialogos().mostra(texto + QString::number(n));
}

/// EPSON: the message, then the printer's own text of the code.
void mostraEpson(const char* texto, int codigo)
{
    dialogos().mostra(QString::fromUtf8(texto));
    dialogos().mostra(TextoRetornoEpson(codigo));
}

bool schalter2(BibliotecaSchalter& s, const ItemCupom& i)
{
    const QString linha = i.descricao.left(30).leftJustified(30, QLatin1Char(' ')) +
                          TextoDecimal(i.quantidade, 6, 2) + QStringLiteral(" x ") + TextoDecimal(i.precoUnit, 6, 2);
    const int r = s.ecfVendaItem(linha, QString::number(unidadesArredondadas(i.totalItem, 2)), i.slot);
    if (r != 0) {
        dialogos().mostra(QString::number(r));
        return false;
    }
    if (i.vlrDescit == Moeda())
        return true;
    const Moeda desconto = i.tipoDescIt == QLatin1String("V") ? i.vlrDescit : i.vlrDescit * i.totalItem / 100;
    const int d = s.ecfDescItem(0, QStringLiteral("Desconto"), QString::number(unidadesArredondadas(desconto, 2)));
    if (d != 0) {
        dialogos().mostra(QString::number(d));
        return false;
    }
    return true;
}

/// The arguments the Daruma and BEMAFI32 item calls share.
struct ArgumentosItem {
    QString codigo, descricao, quantidade, preco, tipoDesconto, desconto;
};

ArgumentosItem argumentosItem(const ItemCupom& i)
{
    const bool valor = i.tipoDescIt == QLatin1String("V");
    return {digitos(i.codReduz, 6),
            i.descricao.left(29).trimmed(),
            TextoDecimal(i.quantidade, 7, 3, true).trimmed(),
            TextoDecimal(i.precoUnit, 8, 3, true).trimmed(),
            valor ? QStringLiteral("$") : QStringLiteral("%"),
            valor ? TextoDecimal(i.vlrDescit, 7, 2).trimmed() : QStringLiteral("0,00")};
}

bool daruma(BibliotecaDaruma& d, const ItemCupom& i)
{
    if (i.abreCupom)
        if (const int r = d.Daruma_FI_AbreCupom(i.cgcCliente.trimmed()); r != 1)
            mostraNumero(QStringLiteral("Erro na abertura do cupom: "), r);
    const ArgumentosItem a = argumentosItem(i);
    const int r = d.Daruma_FI_VendeItem(a.codigo, a.descricao, i.codigoTributario, QStringLiteral("F"), a.quantidade, 3,
                                        a.preco, a.tipoDesconto, a.desconto);
    if (r != 1) {
        mostraNumero(QStringLiteral("Erro na venda do tem:"), r);
        return false;
    }
    return true;
}

bool bemafi(BibliotecaBemafi& b, const ItemCupom& i)
{
    if (i.abreCupom)
        b.Bematech_FI_AbreCupom(i.cgcCliente.trimmed());
    const ArgumentosItem a = argumentosItem(i);
    const int r = b.Bematech_FI_VendeItem(a.codigo, a.descricao, i.codigoTributario, QStringLiteral("F"), a.quantidade,
                                          3, a.preco, a.tipoDesconto, a.desconto);
    if (r != 1) {
        mostraNumero(QStringLiteral("Erro na venda do item:"), r);
        return false;
    }
    return true;
}

bool epson(BibliotecaEpson& e, const ItemCupom& i)
{
    if (i.abreCupom)
        if (const int r = e.EPSON_Fiscal_Abrir_Cupom(i.cgcCliente.trimmed(), QString(), QString(), QString(), 1); r != 0)
            mostraEpson("Erro ao abrir cupom fiscal!!!", r);
    const QString unidade = i.unidade.trimmed().isEmpty() ? QStringLiteral("Pc") : i.unidade.trimmed().left(2);
    const int r = e.EPSON_Fiscal_Vender_Item(
        digitos(i.codReduz, 6), i.descricao.left(65).trimmed(),
        TextoDecimal(i.quantidade, 7, 3, true).remove(QLatin1Char(',')).trimmed(), 3, unidade,
        TextoDecimal(i.precoUnit, 8, 3, true).remove(QLatin1Char(',')).trimmed(), 3, i.codigoTributario, 1);
    if (r != 0) {
        mostraEpson("Erro ao registrar item no cupom!!!", r);
        return false;
    }
    if (i.vlrDescit > Moeda()) {
        const QString valor = i.tipoDescIt == QLatin1String("V") ? TextoDecimal(i.vlrDescit, 7, 2).trimmed()
                                                                 : QStringLiteral("0,00");
        const int d = e.EPSON_Fiscal_Desconto_Acrescimo_Item(QString(valor).remove(QLatin1Char(',')), 2, 1,
                                                             i.descitPv == QLatin1String("P") ? 1 : 0);
        if (d != 0) {
            mostraEpson("Erro ao registrar desconto do item!!!", d);
            return false;
        }
    }
    return true;
}

bool bematech(BibliotecaMp20& m, const ItemCupom& i)
{
    if (i.abreCupom)
        if (const int r = m.FormataTX(kEsc + QStringLiteral("|00|") + kEsc); r != 0) {
            mostraNumero(QString::fromUtf8("Ocorreu o erro número "), r);
            return false;
        }
    const QString desconto = i.tipoDescIt == QLatin1String("P") ? digitos(unidadesCortadas(i.vlrDescit, 2), 4)
                                                               : QStringLiteral("0000");
    const QString comando = kEsc + QStringLiteral("|09|") + digitos(i.codReduz, 13) + QLatin1Char('|') +
                            i.descricao.left(26).leftJustified(26, QLatin1Char(' ')) + QLatin1Char(' ') +
                            i.unidade.left(2).leftJustified(2, QLatin1Char(' ')) + QLatin1Char('|') +
                            i.codigoTributario + QLatin1Char('|') + digitos(unidadesCortadas(i.quantidade, 3), 7) +
                            QLatin1Char('|') + digitos(unidadesCortadas(i.precoUnit, 2), 8) + QLatin1Char('|') +
                            desconto + QLatin1Char('|') + kEsc;
    if (m.FormataTX(comando) != 0) {
        dialogos().mostra(QStringLiteral("Erro ao tentar Imprimir o item."));
        return false;
    }
    return true;
}

} // namespace

QString TextoDecimal(Moeda valor, int largura, int casas, bool truncar)
{
    const qint64 u = truncar ? unidadesCortadas(valor, casas) : unidadesArredondadas(valor, casas);
    qint64 escala = 1;
    for (int k = 0; k < casas; ++k)
        escala *= 10;
    const qint64 a = u < 0 ? -u : u;
    QString t = QString::number(a / escala);
    if (casas > 0)
        t += QLatin1Char(',') + digitos(a % escala, casas);
    if (u < 0)
        t.prepend(QLatin1Char('-'));
    return t.rightJustified(largura, QLatin1Char(' '));
}

bool CancelaItemCupom(const QString& modelo, BibliotecasEcf& b, int numero)
{
    const QString m = modelo.trimmed().toUpper();
    const QString texto = QString::number(numero);
    if (m == QLatin1String("SCHALTER2"))
        return b.schalter().ecfCancItemDef(digitos(numero, 4), QString()) == 0;
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return b.daruma().Daruma_FI_CancelaItemGenerico(texto) == 1;
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return b.bemafi().Bematech_FI_CancelaItemGenerico(texto) == 1;
    if (m == QLatin1String("EPSON")) {
        if (const int r = b.epson().EPSON_Fiscal_Cancelar_Item(texto); r != 0) {
            dialogos().mostra(TextoRetornoEpson(r));
            return false;
        }
        return true;
    }
    if (m == QLatin1String("BEMATECH")) {
        if (b.mp20().FormataTX(comandos::bematechCancelaItem(numero)) != 0) {
            dialogos().mostra(QStringLiteral("Ocorreu erro no Cancelamento do item"));
            return false;
        }
        return true;
    }
    return true;
}

bool CancelaCupomNota(const QString& modelo, BibliotecasEcf& b)
{
    const QString m = modelo.trimmed().toUpper();
    if (m == QLatin1String("SCHALTER2"))
        return b.schalter().ecfCancVenda(QString()) == 0;
    if (m == QLatin1String("BEMATECH")) {
        const int r = b.mp20().FormataTX(comandos::bematech(QStringLiteral("14")));
        if (r == 0)
            return true;
        dialogos().mostra(QString::fromUtf8("Ocorreu o erro número no Cancelamento do Cupom ") + QString::number(r));
        b.mp20().FechaPorta();
        return false;
    }
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600") || m == QLatin1String("BEMAFI32") ||
        m == QLatin1String("EPSON")) {
        CancelaCupomAberto();
        return true;
    }
    return true;
}

bool RegistraItemCupom(const QString& modelo, BibliotecasEcf& b, const ItemCupom& item)
{
    const QString m = modelo.trimmed().toUpper();
    if (m == QLatin1String("SCHALTER2"))
        return schalter2(b.schalter(), item);
    if (m == QLatin1String("DARUMA345") || m == QLatin1String("FS600"))
        return daruma(b.daruma(), item);
    if (m == QLatin1String("BEMAFI32") || m == QLatin1String("MP2100"))
        return bemafi(b.bemafi(), item);
    if (m == QLatin1String("EPSON"))
        return epson(b.epson(), item);
    if (m == QLatin1String("BEMATECH"))
        return bematech(b.mp20(), item);
    return true; // SCHALTER30, FS345, FS300 and the others send no item
}

} // namespace krav
