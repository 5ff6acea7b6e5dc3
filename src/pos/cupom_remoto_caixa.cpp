/*
 * Builds the hand-off of a finished till sale for the remote coupon. EntregaCupomRemotoCaixa reads
 * the header, then the items, through the invoice's own readers, and passes both to
 * EntregaCupomRemoto. Each reader's result is then overlaid with the till's values: the header
 * from the ResultadoFechamentoCaixa kept by UltimoFechamentoCaixa, the items from their Notai
 * rows. The closing result must therefore be filled before the delivery is called.
 */
#include "pos/cupom_remoto_caixa.h"

#include "core/contexto.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "invoicing/cupom/cupom_remoto_nota.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"

namespace krav {

namespace {

/// The till sale's key as the invoice save's hand-off reads it.
DocumentoCupom documento(int filial, int numero, int cliente, const QDate& entrada)
{
    DocumentoCupom d;
    d.filial = filial;
    d.numNota = numero;
    d.tipoNota = 1;
    d.codClifor = cliente;
    d.dtEntrada = entrada;
    d.sistemaDuplicata = QStringLiteral("0");
    return d;
}

} // namespace

ResultadoFechamentoCaixa& UltimoFechamentoCaixa()
{
    // One instance lives for the whole process. Nothing here resets it, so a delivery reads
    // whatever was written last.
    static ResultadoFechamentoCaixa r;
    return r;
}

QString MontaLinhaVencCF(Banco& b, int filial, int numero, int cliente, const QDate& entrada)
{
    return MontaLinhaVencimentos(ParcelasCupom(b, filial, QStringLiteral("0"), cliente, numero, entrada));
}

CabecalhoCupomRemoto LeCabecalhoCupomRemotoCaixa(Banco& b, int filial, int numero, int cliente, const QDate& entrada,
                                                 const ResultadoFechamentoCaixa& f)
{
    CabecalhoCupomRemoto c = LeCabecalhoCupomRemoto(b, documento(filial, numero, cliente, entrada));
    // A key absent from the block gives an empty text, which still replaces what the invoice
    // reader put in that field.
    auto v = [&](const char* nome) { return f.clienteBloco.value(QString::fromLatin1(nome)).toString(); };
    c.cliente = v("Nome");
    c.endereco = v("Endereco");
    c.numero = v("Numero");
    c.bairro = v("Bairro");
    c.cidade = v("Cidade");
    c.estado = v("Estado");
    c.cep = v("Cep");
    c.telefone = v("Telefone");
    c.cnpj = v("Cgc");
    c.inscrEst = v("Insc_Est");
    c.observ = v("Observacao");
    // The field takes one character: "DX" would go as "D", and an empty letter as a blank.
    c.tipoPagAlf = f.letraForma.isEmpty() ? QStringLiteral(" ") : f.letraForma.left(1);
    c.tipoPagNum = f.posicaoForma;
    c.formaPag = f.textoForma;
    c.vlrDinheiro = f.valorValeDinheiro;
    c.vlrTicket = f.valorTicketVenda;
    c.vlrValeAberto = f.valorValeTroco;
    c.numValeTroco = f.numeroValeTroco;
    c.linhaVenc = MontaLinhaVencCF(b, filial, numero, cliente, entrada);
    return c;
}

std::vector<ItemCupomRemoto> LeItensCupomRemotoCaixa(Banco& b, int filial, int numero, int cliente, const QDate& entrada,
                                                     int fatModNf)
{
    std::vector<ItemCupomRemoto> itens = LeItensCupomRemoto(b, documento(filial, numero, cliente, entrada));
    // The till's own columns: the three bases and the sale's last rate.
    struct Bases {
        Moeda bt, bi, bo, aliq;
    };
    std::vector<Bases> bases;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT BT_ICMS, BI_ICMS, BO_ICMS, ALIQ_ICMS FROM Notai WHERE Filial = ? AND Num_Nota = ? AND "
                                  "Tipo_Nota = 1 AND Cod_Clifor = ? AND DT_ENTRADA = ? ORDER BY Num_Item"),
                   {filial, numero, cliente, b.paraMotor(entrada, TipoCampo::Date)},
                   [&](const LinhaConsulta& q) { bases.push_back({q.moeda(0), q.moeda(1), q.moeda(2), q.moeda(3)}); });
    // The rows come in Num_Item order, so this is the rate of the highest item number; without
    // rows it is zero.
    const Moeda ultimaAliquota = bases.empty() ? Moeda() : bases.back().aliq;
    // Items and bases are paired by position, and the shorter list ends the loop. An item beyond
    // the last base row keeps the invoice reader's values.
    for (size_t k = 0; k < itens.size() && k < bases.size(); ++k) {
        ItemCupomRemoto& i = itens[k];
        const Bases& x = bases[k];
        i.btIcms = x.bt;
        i.biIcms = x.bi;
        i.boIcms = x.bo;
        const Moeda valor = x.bt + x.bi + x.bo;
        // Bases of 60, 30 and 10 over a quantity of 4 give a unit price of 25; a zero quantity
        // gives zero instead of a division by zero.
        i.precoUnit = i.quantidade != 0 ? valor / Moeda::deDouble(i.quantidade) : Moeda();
        if (!i.aliqCupom)
            i.baseIcms = Moeda::deInteiro(-1);
        i.aliqIcms = ultimaAliquota;
        if (fatModNf == 51) {
            // "MESA REDONDA AZUL" becomes "MESA REDONDA ", with its blank kept; a description of
            // one word has no blank to cut at and stays whole.
            const qsizetype ultimo = i.descrProd.trimmed().lastIndexOf(QLatin1Char(' '));
            if (ultimo >= 0)
                i.descrProd = i.descrProd.left(ultimo + 1);
        }
    }
    return itens;
}

int EntregaCupomRemotoCaixa(Banco& b, int numero, int cliente, const QDate& entrada)
{
    const Contexto& ctx = contexto();
    return EntregaCupomRemoto(ctx.RaizClienteTs,
                              LeCabecalhoCupomRemotoCaixa(b, ctx.FilialAtual, numero, cliente, entrada, UltimoFechamentoCaixa()),
                              LeItensCupomRemotoCaixa(b, ctx.FilialAtual, numero, cliente, entrada, ctx.FatModNf));
}

} // namespace krav
