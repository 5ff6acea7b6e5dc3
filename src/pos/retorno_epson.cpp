// Decoding of the EPSON printer's state and return code into the five lines
// shown after every failing EPSON call.

#include "pos/bibliotecas_ecf.h"
#include "pos/impressora_fiscal.h"

#include <QHash>

namespace krav {

namespace {

// A return code and its message. The texts are UTF-8 bytes and must be converted with fromUtf8, or
// the accented letters would be damaged.
struct CodigoRetorno {
    int codigo;
    const char* texto;
};

// The order of entries has no effect, since TextoRetornoEpson loads them into a hash; a code
// entered twice would keep its later text. Success has an entry of its own, 0x0000, because its
// text is shown like the others. Several codes share one text, such as 0x0A1F and 0x0E11, so a
// message does not always identify its code. Codes with no entry, such as 0x0216, get the fallback
// text.
const CodigoRetorno kRetornos[] = {
    {0x0000, "Resultado sem erro"},
    {0x0001, "Erro interno"},
    {0x0002, "Erro de iniciação do equipamento"},
    {0x0003, "Erro de processo interno"},
    {0x0101, "Comando inválido para o estado atual"},
    {0x0102, "Comando inválido para o documento atual"},
    {0x0106, "Comando aceito apenas fora de intervenção"},
    {0x0107, "Comando aceito apenas dentro de intervenção"},
    {0x0108, "Comando inválido durante processo de scan"},
    {0x0109, "Excesso de intervenções"},
    {0x0201, "Comando com frame inválido"},
    {0x0202, "Comando inválido"},
    {0x0203, "Campos em excesso"},
    {0x0204, "Campos em falta"},
    {0x0205, "Campo não opcional"},
    {0x0206, "Campo alfanumérico inválido"},
    {0x0207, "Campo alfabético inválido"},
    {0x0208, "Campo numérico inválido"},
    {0x0209, "Campo binário inválido"},
    {0x020A, "Campo imprimível inválido"},
    {0x020B, "Campo hexadecimal inválido"},
    {0x020C, "Campo data inválido"},
    {0x020D, "Campo hora inválido"},
    {0x020E, "Campo com atributos de impressão inválidos"},
    {0x020F, "Campo booleano inválido"},
    {0x0210, "Campo com tamanho inválido"},
    {0x0211, "Extensão de comando inválida"},
    {0x0212, "Código de barra não permitido"},
    {0x0213, "Atributos de impressão não permitidos"},
    {0x0214, "Atributos de impressão inválidos"},
    {0x0215, "Código de barras incorretamente definido"},
    {0x0217, "Comando invalido para a porta selecionada"},
    {0x0301, "Erro de hardware"},
    {0x0302, "Impressora não está pronta"},
    {0x0303, "Erro de Impressão"},
    {0x0304, "Falta de papel"},
    {0x0305, "Pouco papel disponível"},
    {0x0306, "Erro em carga ou expulsão do papel"},
    {0x0307, "Característica não suportada pela impressora"},
    {0x0308, "Erro de display"},
    {0x0309, "Seqüência de scan inválida"},
    {0x030E, "Erro de leitura do microcódigo"},
    {0x0401, "Número de série inválido"},
    {0x0402, "Requer dados de fiscalização já configurados"},
    {0x0501, "Data / Hora não configurada"},
    {0x0502, "Data inválida"},
    {0x0503, "Data em intervalo inválido"},
    {0x0504, "Nome operador inválido"},
    {0x0505, "Número de caixa inválido"},
    {0x0508, "Dados de Cabeçalho ou rodapé inválidos"},
    {0x0509, "Excesso de fiscalização"},
    {0x050D, "Meio de pagamento já definido"},
    {0x050E, "Meio de pagamento inválido"},
    {0x050F, "Descrição do meio de pagamento inválido"},
    {0x0510, "Valor máximo de desconto inválido"},
    {0x0513, "Logotipo do usuário inválido"},
    {0x0514, "Seqüência de logotipo inválido"},
    {0x0515, "Configuração de display inválida"},
    {0x0516, "Dados do MICR inválidos"},
    {0x0517, "Campo de endereço inválido"},
    {0x0518, "Nome da loja não definido"},
    {0x0519, "Dados fiscais não definidos"},
    {0x051D, "Senha de fiscalização inválida"},
    {0x051E, "Último documento deve ser uma redução Z"},
    {0x051F, "Símbolo da moeda igual ao atualmente cadastrado"},
    {0x0520, "Identificação da alíquota não cadastrada"},
    {0x0521, "Alíquota não cadastrada"},
    {0x0601, "Memória de Fita-detalhe esgotada"},
    {0x0605, "Número de série invalido para a Memória de Fita-detalhe"},
    {0x0606, "Memória de Fita-detalhe não iniciada"},
    {0x0607, "Memória de Fita-detalhe não pode estar iniciada"},
    {0x0608, "Número de série da Memória de Fita-detalhe não confere"},
    {0x0609, "Erro Interno na Memória de Fita-detalhe"},
    {0x0701, "Valor inválido para o número do registro"},
    {0x0702, "Valor inválido para o número do item"},
    {0x0703, "Intervalo inválido para a leitura da MFD"},
    {0x0704, "Número de usuário inválido para MFD"},
    {0x0801, "Comando inválido com jornada fiscal fechada"},
    {0x0802, "Comando inválido com jornada fiscal aberta"},
    {0x0803, "Memória Fiscal esgotada"},
    {0x0804, "Jornada fiscal deve ser fechada"},
    {0x0805, "Não há meios de pagamento definidos"},
    {0x0806, "Excesso de meios de pagamento utilizados na jornada fiscal"},
    {0x0807, "Jornada fiscal sem movimento de vendas"},
    {0x0808, "Intervalo de jornada fiscal inválido"},
    {0x0809, "Existem mais dados para serem lidos"},
    {0x080D, "Limite máximo do período fiscal atingido"},
    {0x080E, "Limite máximo do período fiscal não atingido"},
    {0x080F, "Abertura da jornada fiscal não permitida"},
    {0x0901, "Valor muito grande"},
    {0x0902, "Valor muito pequeno"},
    {0x0903, "Itens em excesso"},
    {0x0904, "Alíquotas em excesso"},
    {0x0905, "Desconto ou acréscimos em excesso"},
    {0x0906, "Meios de pagamento em excesso"},
    {0x0907, "Item não encontrado"},
    {0x0908, "Meio de pagamento não encontrado"},
    {0x0909, "Total nulo"},
    {0x090F, "Alíquota não encontrada"},
    {0x0910, "Alíquota inválida"},
    {0x0911, "Excesso de meios de pagamento com CDC"},
    {0x0912, "Meio de pagamento com CDC já emitido"},
    {0x0913, "Meio de pagamento com CDC ainda não emitido"},
    {0x0914, "Leitura da Memória Fiscal – intervalo CRZ inválido"},
    {0x0915, "Leitura da Memória Fiscal – intervalo de data inválido"},
    {0x0A01, "Operação não permitida após desconto / acréscimo"},
    {0x0A02, "Operação não permitida após registro de pagamentos"},
    {0x0A03, "Tipo de item inválido"},
    {0x0A04, "Linha de descrição em branco"},
    {0x0A05, "Quantidade muito pequena"},
    {0x0A06, "Quantidade muito grande"},
    {0x0A07, "Total do item com valor muito alto"},
    {0x0A08, "Operação não permitida antes do registro de pagamentos"},
    {0x0A09, "Registro de pagamento incompleto"},
    {0x0A0A, "Registro de pagamento finalizado"},
    {0x0A0B, "Valor pago inválido"},
    {0x0A0C, "Valor de desconto ou acréscimo não permitido"},
    {0x0A0E, "Valor não pode ser zero"},
    {0x0A0F, "Operação não permitida antes do registro de itens"},
    {0x0A11, "Cancelamento de desconto e acréscimo somente para item atual"},
    {0x0A12, "Não foi possível cancelar último Cupom Fiscal"},
    {0x0A13, "Último Cupom Fiscal não encontrado"},
    {0x0A14, "Último Comprovante Não-Fiscal não encontrado"},
    {0x0A15, "Cancelamento de CDC necessária"},
    {0x0A16, "Número de item em Cupom Fiscal inválido"},
    {0x0A17, "Operação somente permitida após subtotalização"},
    {0x0A18, "Operação somente permitida durante a venda de itens"},
    {0x0A19, "Operação não permitida em item com desconto ou acréscimo"},
    {0x0A1A, "Dígitos de quantidade inválidos"},
    {0x0A1B, "Dígitos de valor unitário inválido"},
    {0x0A1C, "Não há desconto ou acréscimo a cancelar"},
    {0x0A1D, "Não há item para cancelar"},
    {0x0A1E, "Desconto ou acréscimo somente no item atual"},
    {0x0A1F, "Desconto ou acréscimo já efetuado"},
    {0x0A20, "Desconto ou acréscimo nulo não permitido"},
    {0x0A21, "Valor unitário inválido"},
    {0x0A22, "Quantidade inválida"},
    {0x0A23, "Código de item inválido"},
    {0x0A24, "Descrição inválida"},
    {0x0A25, "Operação de desconto ou acréscimo não permitida"},
    {0x0A26, "Mensagem promocional já impressa"},
    {0x0A27, "Linhas adicionais não podem ser impressas"},
    {0x0A28, "Dados do consumidor já impresso"},
    {0x0A29, "Dados do consumidor somente no fim do documento"},
    {0x0A2A, "Dados do consumidor somente no inicio do documento"},
    {0x0A2B, "Comando Inválido para o item"},
    {0x0E01, "Número de linhas em documento excedido"},
    {0x0E02, "Número do relatório inválido"},
    {0x0E03, "Operação não permitida após registro de itens"},
    {0x0E04, "Registro de valor nulo não permitido"},
    {0x0E05, "Não há desconto a cancelar"},
    {0x0E06, "Não há acréscimo a cancelar"},
    {0x0E07, "Operação somente permitida após subtotalização"},
    {0x0E08, "Operação somente permitida durante registro de itens"},
    {0x0E09, "Operação não-fiscal inválida"},
    {0x0E0A, "Último comprovante Não-Fiscal não encontrado"},
    {0x0E0B, "Meio de pagamento não encontrado"},
    {0x0E0C, "Não foi possível imprimir nova via"},
    {0x0E0D, "Não foi possível realizar reimpressão"},
    {0x0E0E, "Não foi possível imprimir nova parcela"},
    {0x0E0F, "Não há mais parcelas a imprimir"},
    {0x0E10, "Registro de item Não-Fiscal inválido"},
    {0x0E11, "Desconto ou acréscimo já efetuado"},
    {0x0E12, "Valor de desconto ou acréscimo inválido"},
    {0x0E13, "Não foi possível cancelar o item"},
    {0x0E14, "Itens em excesso"},
    {0x0E15, "Operação Não-Fiscal não cadastrada"},
    {0x0E16, "Excesso de relatórios / operações não-fiscais cadastradas"},
    {0x0E17, "Relatório não encontrado"},
    {0x0E18, "Comando não permitido"},
    {0x0E19, "Comando não permitido em operações não-fiscais para movimento de monetário"},
    {0x0E1A, "Comando permitido apenas em operações não-fiscais para movimento de monetário"},
    {0x0E1B, "Número de parcelas inválido para a emissão de CCD"},
    {0x0E1C, "Operação não fiscal já cadastrada"},
    {0x0E1D, "Relatório gerencial já cadastrado"},
    {0x0E1E, "Relatório Gerencial Inválido"},
    {0x3001, "Configuração de cheque não registrada"},
    {0x3002, "Configuração de cheque não encontrada"},
    {0x3003, "Valor do cheque já impresso"},
    {0x3004, "Nominal ao cheque já impresso"},
    {0x3005, "Linhas adicionais no cheque já impresso"},
    {0x3006, "Autenticação já impressa"},
    {0x3007, "Número máximo de autenticações já impresso"},
    {0x300A, "Número de área de recorte inválido"},
    {0x300B, "Scanner não preparado"},
    {0x300C, "Qualidade de Logotipo não suportada pela impressora"},
    {0x500C, "Número máximo de meios de pagamento já definidos"},
    {0x510A, "Número seqüencial do ECF inválido"},
    {0x510B, "Simbologia do GT inválida, devem ser todos diferentes"},
    {0x510C, "Número de CNPJ inválido"},
    {0x800A, "Não existem mais dados para serem lidos"},
    {0x800B, "Não pode abrir jornada fiscal"},
    {0x800C, "Não pode fechar jornada fiscal"},
    {0x900C, "Tipo de pagamento não definido"},
};

QString campoErro(int erro, const QString& numeroCampo)
{
    // The position in this array is the error kind, so entries cannot be reordered. A new text
    // also needs the upper bound 6 in the test below raised.
    static const char* textos[] = {"Campos sem erro.",
                                   "Campo deve ser um ponteiro para string.",
                                   "String com data inválida.",
                                   "String com hora inválida.",
                                   "String não está vazia ou contém data inválida.",
                                   "String não está vazia ou contém hora inválida.",
                                   "String não pode ser vazia."};
    // The range is checked before indexing, so a negative or larger kind gets the fallback text
    // instead of reading outside the array.
    QString t = QString::fromUtf8(erro >= 0 && erro <= 6 ? textos[erro] : "Erro não mapeado.");
    // Kind 0 means that no field failed, so no field number is appended. Kinds without a text of
    // their own still show the number.
    if (erro != 0)
        t += QStringLiteral(" - Campo com erro: ") + numeroCampo;
    return t;
}

// The port state is one whole value, not a sum of flags, so it is matched exactly. Values without
// a case, including the -1 that hex() returns for unreadable text, take the default text.
QString estadoPorta(int v)
{
    switch (v) {
    case 0x0: return QStringLiteral("Porta aberta com sucesso.");
    case 0x1: return QStringLiteral("Porta já está aberta.");
    case 0x2: return QStringLiteral("Porta usada por outra aplicação.");
    case 0x4: return QStringLiteral("Número de porta inválido.");
    case 0x5: return QStringLiteral("Velocidade inválida.");
    case 0x10: return QStringLiteral("String não está vazia ou contém hora inválida.");
    default: return QStringLiteral("Erro interno da biblioteca.");
    }
}

// Subtracts `valor` from `resto` when reached; says whether it was.
bool tira(int& resto, int valor)
{
    // Works as a bit test as long as weights are taken from the highest down, so that `resto` is
    // below twice `valor` here. With 0x4008, taking 0x4000 first leaves 8, and 0x8 is then found.
    // Testing 0x8 first would succeed for 0x4000 alone as well. A negative `resto` is below every
    // weight and is left unchanged.
    if (resto < valor)
        return false;
    resto -= valor;
    return true;
}

QString estadoImpressora(int v)
{
    QString t;
    int r = v;
    if (tira(r, 0x8000)) t += QStringLiteral("Impressora(Offline) - ");
    if (tira(r, 0x4000)) t += QStringLiteral("Erro de impressão - ");
    if (tira(r, 0x2000)) t += QStringLiteral("Tampa superior aberta - ");
    if (tira(r, 0x1000)) t += QStringLiteral("Estado da gaveta = 1 - ");
    // These two weights form one field with four meanings, so both are removed before a text is
    // chosen. Calling tira inside one && condition would skip the second call when the first fails
    // and leave 0x200 in `r`, which would upset the tests that follow.
    const bool b400 = tira(r, 0x400);
    const bool b200 = tira(r, 0x200);
    if (b400 && b200)
        t += QStringLiteral("Leitura do MICR - ");
    else if (b400)
        t += QStringLiteral("Estação Autenticação (TMH6000 e TMU675) - ");
    else if (b200)
        t += QStringLiteral("Estação cheque - ");
    else
        t += QStringLiteral("Impressora Online - ");
    if (tira(r, 0x100)) t += QStringLiteral("Aguardando retirada do papel - ");
    if (tira(r, 0x80)) t += QStringLiteral("Aguardando inserção do papel - ");
    if (tira(r, 0x40)) t += QStringLiteral("Estado do sensor inferior da estação de cheque = 1 - ");
    if (tira(r, 0x20)) t += QStringLiteral("Estado do sensor superior da estação do cheque = 1 - ");
    if (tira(r, 0x10)) t += QStringLiteral("Estado do sensor de autenticação = 1 - ");
    // The two paper texts serve two pairs of weights, 0x8 with 0x4 and 0x2 with 0x1. A low digit
    // of 0xA therefore writes "Sem papel - " twice.
    if (tira(r, 0x8)) t += QStringLiteral("Sem papel - ");
    if (tira(r, 0x4)) t += QStringLiteral("Pouco papel - ");
    if (tira(r, 0x2)) t += QStringLiteral("Sem papel - ");
    if (tira(r, 0x1)) t += QStringLiteral("Pouco papel - ");
    return t;
}

// Line 4 from the fiscal word; the fiscal memory's state goes to line 3.
QString estadoFiscal(int v, QString& linhaImpressora)
{
    // Like the printer word, this one is reduced from the highest weight down, but its last part
    // is read as a number. For 0xC081, 0x8000 and 0x4000 leave 0x81: supervised mode and normal
    // operation. Removing 0x80 leaves 1, so the sales period is open and a fiscal coupon is open.
    QString t;
    int r = v;
    // Both weights are removed before the choice because the mode depends on the pair. Both set is
    // the supervised mode, 0x8000 alone the manufacturing mode and neither the blocked mode;
    // 0x4000 alone adds no mode text.
    const bool b8000 = tira(r, 0x8000);
    const bool b4000 = tira(r, 0x4000);
    if (b8000 && b4000)
        t += QStringLiteral("Modo Fiscalizado - ");
    else if (b8000)
        t += QStringLiteral("Modo manufatura (Não-Fiscalizado) - ");
    else if (!b4000)
        t += QStringLiteral("Modo bloqueado - ");
    // Same reduction as tira, written out because both outcomes add a text. The weight must be
    // subtracted when present, or the comparisons below would still see it.
    if (r < 0x1000) {
        t += QStringLiteral("Modo de operação normal - ");
    } else {
        t += QStringLiteral("Modo de Intervenção Técnica - ");
        r -= 0x1000;
    }
    const bool b800 = tira(r, 0x800);
    const bool b400 = tira(r, 0x400);
    if (b800 && b400)
        linhaImpressora += QStringLiteral("Erro de leitura/escrita da Memória Fiscal - ");
    else if (b800)
        linhaImpressora += QStringLiteral("Memória Fiscal cheia - ");
    else if (b400)
        linhaImpressora += QStringLiteral("Memória Fiscal em esgotamento - ");
    else
        linhaImpressora += QStringLiteral("Memória Fiscal em operação normal - ");
    // Below 0x80 the sales period is closed. When it is open, 0x80 is removed so that the switch
    // gets the document type alone.
    if (r < 0x80) {
        t += QStringLiteral("Período de vendas fechado - ");
    } else {
        t += QStringLiteral("Período de vendas aberto - ");
        r -= 0x80;
    }
    // The remainder is a document type and not a set of flags: 3 is a kind of its own, not 1 and 2
    // together. Values without a case, such as 5, add nothing to the line.
    switch (r) {
    case 0: t += QStringLiteral("Documento fechado - "); break;
    case 1: t += QStringLiteral("Cupom Fiscal aberto - "); break;
    case 2: t += QStringLiteral("Comprovante de Crédito ou Débito - "); break;
    case 3: t += QStringLiteral("Estorno de Comprovante de Crédito ou Débito - "); break;
    case 4: t += QStringLiteral("Relatório Gerencial - "); break;
    case 8: t += QStringLiteral("Comprovante Não-Fiscal - "); break;
    case 9: t += QStringLiteral("Cheque ou autenticação (TMH6000 e TMU675) - "); break;
    default: break;
    }
    return t;
}

// Parses hexadecimal digits, so "00C0" gives 192.
int hex(const QString& t)
{
    bool ok = false;
    const int v = t.toUpper().toInt(&ok, 16);
    // Failure gives -1 rather than 0, because 0 is a meaningful value in these words: the port
    // opened, or a result without error. -1 reaches no weight in tira and matches no entry in
    // kRetornos, so an unreadable return code ends as "Erro desconhecido".
    return ok ? v : -1;
}

} // namespace

// Looks the code up by its number, so 0x0304 gives "Falta de papel".
QString TextoRetornoEpson(int codigo)
{
    // The table is converted on the first call and kept for the rest of the run. Later calls do a
    // single hash lookup instead of scanning kRetornos and converting its texts again.
    static const QHash<int, QString> tabela = [] {
        QHash<int, QString> h;
        for (const auto& c : kRetornos)
            h.insert(c.codigo, QString::fromUtf8(c.texto));
        return h;
    }();
    // The second argument is what value() returns for a code the table lacks, and the lookup does
    // not insert it.
    return tabela.value(codigo, QStringLiteral("Erro desconhecido"));
}

// Cuts the state by fixed positions: 0-1 error kind, 2-3 field number, 4-7 port, 8-11 printer,
// 12-15 fiscal word, 16-19 return code. "000000000004C0800000" decodes to no field error, port
// opened, printer word 0x0004 (low paper), fiscal word 0xC080 (supervised, sales period open,
// document closed) and a result without error.
QString DecodificaEstadoEpson(const QString& estado)
{
    // A shorter state is filled with blanks so that every slice below has its full width. A longer
    // one is not cut; characters from position 20 on are ignored.
    const QString e = estado.leftJustified(20, QLatin1Char(' '));
    // Not const, because the next statement still appends to it.
    QString linha3 = estadoImpressora(hex(e.mid(8, 4)));
    const QString linha4 = estadoFiscal(hex(e.mid(12, 4)), linha3);
    // The error kind is read as a decimal number, while the four-character parts are hexadecimal.
    // The five lines are joined by a carriage return alone, with no line feed, so a caller that
    // splits the text must look for that character.
    return QStringList{campoErro(e.mid(0, 2).toInt(), e.mid(2, 2)), estadoPorta(hex(e.mid(4, 4))), linha3, linha4,
                       TextoRetornoEpson(hex(e.mid(16, 4)))}
        .join(QLatin1Char('\r'));
}

// Asks the printer for its current state and decodes it, so the text describes the moment of this
// call. It should be called right after the failing command, before another one can change the
// state.
QString MensagemRetornoEpson()
{
    // The text is given to the library already 20 characters long, the width DecodificaEstadoEpson
    // reads.
    QString estado(20, QLatin1Char(' '));
    // A result other than 0 means that the state could not be obtained, so `estado` is not
    // decoded. The caller then gets one line instead of five.
    if (bibliotecasEcf().epson().EPSON_Obter_Estado_Impressora(estado) != 0)
        return QStringLiteral("Erro de comunicação");
    return DecodificaEstadoEpson(estado);
}

} // namespace krav
