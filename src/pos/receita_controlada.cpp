/*
 * Loads, edits and stores the prescription data of one item, kept in its `notai2` row.
 * MostraRecebeDadosSngpc drives the work: AbreDadosReceita reads the row or inserts a missing one,
 * the dialog is filled from it, and a confirmed dialog goes to GravaDadosReceita, which updates
 * the row. That update relies on the earlier insert, since it cannot create a row itself. The
 * fixed lists serve both directions: ItemReceita turns a stored code into a list position, and
 * CodigoItemReceita turns the chosen text back into a code. Both depend on a list text beginning
 * with its code followed by a space.
 */
#include "pos/receita_controlada.h"

#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"

namespace krav {

namespace {

// Builds a fresh list on each call, so a caller may append to its own copy without changing
// another list.
QStringList estados()
{
    QStringList l = {QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"), QStringLiteral("BA"),
                     QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
                     QStringLiteral("MG"), QStringLiteral("MS"), QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"),
                     QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                     QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SE"), QStringLiteral("SP"),
                     QStringLiteral("TO")};
    // "RS" is left out of the literal above and put in front here, which makes it position 0 and
    // keeps it from appearing twice.
    l.prepend(QStringLiteral("RS"));
    return l;
}

// The six placeholders must stay in the order in which chave() returns its values. The leading
// space separates the clause from the SQL it is appended to; without it "notai2WHERE" would
// result.
QString chaveSql() { return QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?"); }

// Supplies the key values for the SELECT, the INSERT and the UPDATE, so the column order of the
// INSERT has to match it as well. The entry date goes through paraMotor as a Date field, the same
// conversion the prescription date gets when it is written.
QVariantList chave(Banco& b, const ChaveItemReceita& k)
{
    return {k.filial, k.numNota, k.tipoNota, k.cliente, b.paraMotor(k.entrada, TipoCampo::Date), k.numItem};
}

} // namespace

// The last item is a single space, which CodigoItemReceita trims to an empty code. Choosing it
// clears the value, and GravaDadosReceita then writes NULL. The list is built on the first call
// and returned by reference, so the reference stays valid after the call.
const QStringList& TiposReceita()
{
    static const QStringList l = {QStringLiteral("1 - Receita de Controle Especial em 2 vias (Receita Branca)"),
                                  QStringLiteral("2 - Notificação de Receita B (Notificação Azul)"),
                                  QStringLiteral("3 - Notificação de Receita Especial (Notificação Branca)"),
                                  QStringLiteral("4 - Notificação de Receita A (Notificação Amarela)"), QStringLiteral(" ")};
    return l;
}

// These texts have no description after them, so text and stored code are identical. There is no
// blank item here to clear the value with.
const QStringList& ConselhosProfissionais()
{
    static const QStringList l = {QStringLiteral("CRM"), QStringLiteral("CRMV"), QStringLiteral("CRO")};
    return l;
}

const QStringList& EstadosConselho()
{
    static const QStringList l = estados();
    return l;
}

// The blank item is appended to the temporary that estados() returns, so EstadosConselho() does
// not receive it. It lets the issuing state be cleared, a choice the council's state list does not
// offer.
const QStringList& EstadosExpedidor()
{
    static const QStringList l = estados() << QStringLiteral(" ");
    return l;
}

const QStringList& UsosMedicamento()
{
    static const QStringList l = {QStringLiteral("1 - Humano"), QStringLiteral("2 - Veterinário")};
    return l;
}

// Builds "code + name" texts whose codes are padded to five characters, so the names line up in a
// fixed-width font. Code 2 becomes "2" and four spaces before its name, code 21 becomes "21" and
// three. The padding also provides the space at which CodigoItemReceita cuts.
const QStringList& TiposDocumento()
{
    static const QStringList l = [] {
        const std::pair<int, const char*> tipos[] = {
            {2, "CARTEIRA DE IDENTIDADE"}, {21, "ALVARÁ/LICENÇA SANITÁRIA MUNICIPAL"}, {22, "ALVARÁ/LICENÇA SANITÁRIA ESTADUAL"},
            {28, "AUTORIZAÇÃO DE FUNCIONAMENTO DE EMPRESA"}, {39, "AUTORIZAÇÃO ESPECIAL DE FUNCIONAMENTO"},
            {40, "AUTORIZAÇÃO ESPECIAL SIMPLIFICADA"}, {8, "CARTA PATENTE"}, {11, "CARTEIRA DE IDENTIDADE DO ESTRANGEIRO"},
            {1, "CARTEIRA DE REGISTRO PROFISSIONAL"}, {50, "CARTEIRA DE TRABALHO E PREVIDÊNCIA SOCIAL"},
            {5, "CERTIDÃO DE NASCIMENTO"}, {6, "CERTIDÃO DE CASAMENTO"}, {10, "CERTIFICADO DE DISPENSA DE INCORPORAÇÃO"},
            {7, "CERTIFICADO DE RESERVISTA"}, {62, "CNPJ"}, {19, "INSCRIÇÃO ESTADUAL"}, {20, "INSCRIÇÃO MUNICIPAL"},
            {13, "PASSAPORTE"}, {4, "PEDIDO DE AUTORIZAÇÃO DE TRABALHO"}, {14, "PROTOCOLO DA POLÍCIA FEDERAL"}};
        QStringList r;
        for (const auto& [codigo, nome] : tipos) {
            r << QString::number(codigo).leftJustified(5) + QString::fromUtf8(nome);
            // An empty item follows each of these five codes and ends a visual group. The test
            // goes by code and not by position, so if the table is reordered the gaps move with
            // these entries. The empty items count as positions: code 2 is at 0, the gap at 1 and
            // code 21 at 2.
            if (codigo == 2 || codigo == 40 || codigo == 62 || codigo == 20 || codigo == 14)
                r << QString();
        }
        return r;
    }();
    return l;
}

// Flattens the groups into "abbreviation + separator + name" texts. Both separators begin with a
// space, which ends the abbreviation for CodigoItemReceita, so the wider one changes the display
// but not the stored code.
const QStringList& OrgaosExpedidores()
{
    static const QStringList l = [] {
        // Groups by the abbreviation's first letter, as the list shows them.
        const std::vector<std::vector<std::pair<const char*, const char*>>> grupos = {
            {{"SSP", "SECRETARIA DE SEGURANÇA PÚBLICA"}, {"SRF", "SECRETARIA DA RECEITA FEDERAL"}},
            {{"ANVISA", "AGÊNCIA NACIONAL DE VIGILÂNCIA SANITÁRIA"}},
            {{"CRA", "CONSELHO REGIONAL DE ADMINISTRAÇÃO"}, {"CRE", "CONSELHO REGIONAL DE ESTATÍSTICA"},
             {"CREA", "CONSELHO REGIONAL DE ENGENHARIA E AGRONOMIA"}, {"CRF", "CONSELHO REGIONAL DE FARMÁCIA"},
             {"CRM", "CONSELHO REGIONAL DE MEDICINA"}, {"CFP", "CONSELHO FEDERAL DE PSICOLOGIA"},
             {"CRO", "CONSELHO REGIONAL DE ODONTOLOGIA"}, {"COREN", "CONSELHO REGIONAL DE ENFERMAGEM"},
             {"CFN", "CONSELHO FEDERAL DE NUTRICIONISTAS"}, {"CRCI", "CONSELHO REGIONAL DE CORRETORES DE IMÓVEIS"},
             {"CRB", "CONSELHO REGIONAL DE BIBLIOTECONOMIA"}, {"CRN", "CONSELHO REGIONAL DE NUTRICIONISTAS"},
             {"CFE", "CONSELHO FEDERAL DE EDUCAÇÃO"}, {"CRC", "CONSELHO REGIONAL DE CONTABILIDADE"},
             {"CRP", "CONSELHO REGIONAL DE PSICOLOGIA"}, {"CRQ", "CONSELHO REGIONAL DE QUÍMICA"},
             {"CRBM", "CONSELHO REGIONAL DE BIOMEDICINA"}, {"CREFITO", "CONSELHO REGIONAL DE FISIOTERAPIA E TERAPIA OCUPACIONAL"},
             {"CRFA", "CONSELHO REGIONAL DE FONOAUDIOLOGIA"}, {"CORECON", "CONSELHO REGIONAL DE ECONOMIA"},
             {"CRMV", "CONSELHO REGIONAL DE MEDICINA VETERINÁRIA"}},
            {{"CBM", "CORPO DE BOMBEIROS MILITAR"}},
            {{"DPF", "DEPARTAMENTO DE POLÍCIA FEDERAL"}, {"DIC", "DIRETORIA DE IDENTIFICAÇÃO CIVIL"},
             {"DGPC", "DIRETORIA GERAL DA POLÍCIA CIVIL"}, {"GOVEST", "GOVERNO DO ESTADO"}},
            {{"IN", "IMPRENSA NACIONAL"}, {"IDAMP", "INSTITUTO DE IDENTIFICAÇÃO DR. AROLDO MENDES PAIVA"},
             {"IFP", "INSTITUTO FÉLIX PACHECO"}, {"IPF", "INSTITUTO PEREIRA FAUSTINO"}, {"ITB", "INSTITUTO TAVARES BURIL"},
             {"JUNTA", "JUNTA COMERCIAL"}},
            {{"MAER", "MINISTÉRIO DA AERONÁUTICA"}, {"MM", "MINISTÉRIO DA MARINHA"}, {"MEX", "MINISTÉRIO DO EXÉRCITO"},
             {"MTE", "MINISTÉRIO DO TRABALHO E EMPREGO"}, {"MRE", "MINISTÉRIO DAS RELAÇÕES EXTERIORES"}},
            {{"OAB", "ORDEM DOS ADVOGADOS DO BRASIL"}, {"PM", "POLÍCIA MILITAR"}, {"PREF", "PREFEITURA MUNICIPAL"}},
            {{"SJS", "SECRETARIA DA JUSTIÇA E SEGURANÇA"}, {"SJTC", "SECRETARIA DA JUSTIÇA, TRABALHO E CIDADANIA"},
             {"SDS", "SECRETARIA DE DEFESA SOCIAL"}, {"SEJSP", "SECRETARIA DE ESTADO DA JUSTIÇA E SEGURANÇA PÚBLICA"},
             {"SES", "SECRETARIA DE ESTADO DA SAÚDE"}, {"SESP", "SECRETARIA DE ESTADO DA SEGURANÇA PÚBLICA"},
             {"SSIPT", "SUPERINTENDÊNCIA DE SEGURANÇA E INFORMAÇÕES DA POLÍCIA TÉCNICA"}},
            {{"VACIV", "VARA CÍVEL"}, {"VAMEN", "VARA DE MENORES"}},
        };
        QStringList r;
        // The wider separator is tied to group index 2, the councils. A group inserted or moved
        // ahead of them would shift that index, and the comparison below would have to follow.
        for (size_t g = 0; g < grupos.size(); ++g) {
            // The councils' names stand a little further from their codes.
            const QString separador = g == 2 ? QStringLiteral(" -   ") : QStringLiteral(" - ");
            for (const auto& [sigla, nome] : grupos[g])
                r << QString::fromLatin1(sigla) + separador + QString::fromUtf8(nome);
            // Added after the last group too, so the list ends with an empty item.
            r << QString();
        }
        return r;
    }();
    return l;
}

// Trims first, so leading blanks cannot produce an empty code, then cuts at the first space. "SSP
// - SECRETARIA DE SEGURANÇA PÚBLICA" gives "SSP", "CRM" has no space and is returned whole, and "
// " gives an empty string.
QString CodigoItemReceita(const QString& item)
{
    const QString t = item.trimmed();
    const qsizetype fim = t.indexOf(QLatin1Char(' '));
    return fim < 0 ? t : t.left(fim);
}

// Reduces both sides to their codes before comparing, so "2" and "2    CARTEIRA DE IDENTIDADE"
// find the same item. Whole codes are compared, with case, so "2" does not match "21". The first
// match wins.
int ItemReceita(const QStringList& lista, const QString& guardado)
{
    const QString codigo = CodigoItemReceita(guardado);
    // Without this early return an empty stored value would match the first blank item, for
    // example position 1 in TiposDocumento().
    if (codigo.isEmpty())
        return -1;
    for (qsizetype k = 0; k < lista.size(); ++k)
        if (CodigoItemReceita(lista[k]) == codigo)
            return int(k);
    return -1;
}

// Also writes: when the item has no row yet, one is inserted here, before the user confirms
// anything. Cancelling the dialog afterwards does not remove it.
DadosReceita AbreDadosReceita(Banco& b, const ChaveItemReceita& k)
{
    // The table definitions are registered and `notai2` is ensured before the first query touches
    // it.
    registraTabelasMovPed();
    b.garanteTabela(QStringLiteral("notai2"));
    std::optional<DadosReceita> d;
    ConsultaLinhas(b,
                   QStringLiteral("SELECT TipoReceita, NumeroReceita, DataReceita, NomeMedico, Conselho, UFConselho, NumRegistroProf, "
                                  "UsoMedicamento, NomeComprador, TipoDocumento, NumeroDocumento, OrgaoExpedidor, UFExpedidor "
                                  "FROM notai2") +
                       chaveSql(),
                   chave(b, k), [&](const LinhaConsulta& q) {
                       // Fields are filled by position, so the SELECT's column order must equal
                       // the declaration order in DadosReceita. Moving a column or a member alone
                       // would put values into the wrong fields. Texts are trimmed, so padding in
                       // a stored value does not reach the dialog or the code comparison.
                       d = DadosReceita{q.texto(0).trimmed(), q.texto(1).trimmed(), q.data(2), q.texto(3).trimmed(),
                                        q.texto(4).trimmed(), q.texto(5).trimmed(), int(q.inteiro(6)), q.texto(7).trimmed(),
                                        q.texto(8).trimmed(), q.texto(9).trimmed(), q.texto(10).trimmed(), q.texto(11).trimmed(),
                                        q.texto(12).trimmed()};
                   });
    if (d)
        return *d;
    // The returned values repeat what the INSERT writes: "RS" in both states and the defaults
    // elsewhere, which avoids reading the new row back.
    DadosReceita novo;
    novo.ufConselho = novo.ufExpedidor = QStringLiteral("RS");
    b.executa(QStringLiteral("INSERT INTO notai2 (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, UFConselho, "
                             "UFExpedidor) VALUES (?, ?, ?, ?, ?, ?, 'RS', 'RS')"),
              chave(b, k));
    return novo;
}

// The 13 values come first and the 6 key values last, following the placeholders in SET and then
// in WHERE. If no row has this key the UPDATE changes nothing, so AbreDadosReceita has to run
// before it.
void GravaDadosReceita(Banco& b, const ChaveItemReceita& k, const DadosReceita& d)
{
    // Empty texts are stored as NULL rather than as empty strings. An invalid date and a
    // registration number of 0 are turned into NULL below in the same way.
    auto nulo = [](const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    b.executa(QStringLiteral("UPDATE notai2 SET TipoReceita = ?, NumeroReceita = ?, DataReceita = ?, NomeMedico = ?, Conselho = ?, "
                             "UFConselho = ?, NumRegistroProf = ?, UsoMedicamento = ?, NomeComprador = ?, TipoDocumento = ?, "
                             "NumeroDocumento = ?, OrgaoExpedidor = ?, UFExpedidor = ?") +
                  chaveSql(),
              QVariantList{nulo(d.tipoReceita), nulo(d.numeroReceita),
                           d.dataReceita.isValid() ? b.paraMotor(d.dataReceita, TipoCampo::Date) : QVariant(),
                           nulo(d.nomeMedico), nulo(d.conselho), nulo(d.ufConselho),
                           d.numRegistroProf ? QVariant(d.numRegistroProf) : QVariant(), nulo(d.usoMedicamento),
                           nulo(d.nomeComprador), nulo(d.tipoDocumento), nulo(d.numeroDocumento), nulo(d.orgaoExpedidor),
                           nulo(d.ufExpedidor)} +
                  chave(b, k));
}

bool MostraRecebeDadosSngpc(Banco& b, const ChaveItemReceita& k)
{
    // Loading first also ensures that the row exists for the UPDATE at the end.
    const DadosReceita atual = AbreDadosReceita(b, k);
    using campos::campo;
    using campos::lista;
    // Ties a dialog field to its list and to the DadosReceita member holding its code. The pointer
    // to member lets one loop fill all the list boxes and another read them back.
    struct Lista {
        const char* nome;
        const QStringList& itens;
        QString DadosReceita::*valor;
    };
    // The lists here must be the ones given to the dialog's fields below, because a chosen
    // position is translated back through `itens`. A different list or order would store the code
    // of another item.
    const Lista listas[] = {{"TipoReceita", TiposReceita(), &DadosReceita::tipoReceita},
                            {"Conselho", ConselhosProfissionais(), &DadosReceita::conselho},
                            {"UFConselho", EstadosConselho(), &DadosReceita::ufConselho},
                            {"UsoMedicamento", UsosMedicamento(), &DadosReceita::usoMedicamento},
                            {"TipoDocumento", TiposDocumento(), &DadosReceita::tipoDocumento},
                            {"OrgaoExpedidor", OrgaosExpedidores(), &DadosReceita::orgaoExpedidor},
                            {"UFExpedidor", EstadosExpedidor(), &DadosReceita::ufExpedidor}};
    DialogoValores d(QStringLiteral("TfoRecebeDadosSNGPC"), QStringLiteral("SNGPC"),
                     {lista("TipoReceita", "Tipo Receita", TiposReceita()), campo("NumeroReceita", "Número Receita", 10),
                      campo("DataReceita", "Data Receita", 10), campo("NomeMedico", "Nome Médico", 100),
                      lista("Conselho", "Conselho", ConselhosProfissionais()), lista("UFConselho", "UF Conselho", EstadosConselho()),
                      campo("NumRegistroProf", "Nº Registro", 5), lista("UsoMedicamento", "Uso", UsosMedicamento()),
                      campo("NomeComprador", "Nome Comprador", 100), lista("TipoDocumento", "Tipo Documento", TiposDocumento()),
                      campo("NumeroDocumento", "Nº Documento", 30), lista("OrgaoExpedidor", "Órgão Expedidor", OrgaosExpedidores()),
                      lista("UFExpedidor", "UF Expedidor", EstadosExpedidor()), campos::botao("btCancelar", "Cancelar", true)});
    // A stored value that is empty or not in the list gives -1, meaning no item.
    for (const Lista& l : listas)
        d.defineEscolha(QString::fromLatin1(l.nome), ItemReceita(l.itens, atual.*l.valor));
    d.define(QStringLiteral("NumeroReceita"), atual.numeroReceita);
    d.define(QStringLiteral("DataReceita"), atual.dataReceita.toString(QStringLiteral("dd/MM/yyyy")));
    d.define(QStringLiteral("NomeMedico"), atual.nomeMedico);
    // 0 stands for "no number" and is shown as an empty field, matching the NULL it is stored as.
    d.define(QStringLiteral("NumRegistroProf"), atual.numRegistroProf ? QString::number(atual.numRegistroProf) : QString());
    d.define(QStringLiteral("NomeComprador"), atual.nomeComprador);
    d.define(QStringLiteral("NumeroDocumento"), atual.numeroDocumento);
    // Filled by the confirm handler through a reference and used after the dialog has been
    // accepted. A rejected attempt may leave some fields set; the next attempt assigns them again.
    DadosReceita novo;
    // Returns the name of the rejected field after showing a message, or nullopt when the values
    // are accepted. It captures locals by reference, so the dialog must be run within this
    // function.
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        const QString data = x.valor(QStringLiteral("DataReceita")).trimmed();
        novo.dataReceita = QDate::fromString(data, QStringLiteral("dd/MM/yyyy"));
        // An empty date is allowed and stays invalid, which is later stored as NULL. Typed text
        // has to be a real dd/MM/yyyy date: "31/02/2020" is rejected.
        if (!data.isEmpty() && !novo.dataReceita.isValid()) {
            dialogos().mostra(QStringLiteral("Data da receita inválida"));
            return QStringLiteral("DataReceita");
        }
        bool ok = true;
        const QString registro = x.valor(QStringLiteral("NumRegistroProf")).trimmed();
        // toInt does not run for an empty field, so `ok` keeps its initial true and the number
        // becomes 0. Text such as "12a" sets `ok` to false.
        novo.numRegistroProf = registro.isEmpty() ? 0 : registro.toInt(&ok);
        // The accepted range is 0 to 32767, so 32768 is rejected even though it parses as an int.
        if (!ok || novo.numRegistroProf < 0 || novo.numRegistroProf > 32767) {
            dialogos().mostra(QStringLiteral("Número de registro inválido"));
            return QStringLiteral("NumRegistroProf");
        }
        // value() returns an empty string for a position outside the list, such as -1, so a
        // missing choice becomes an empty code instead of an invalid access.
        for (const Lista& l : listas)
            novo.*l.valor = CodigoItemReceita(l.itens.value(x.escolha(QString::fromLatin1(l.nome))));
        novo.numeroReceita = x.valor(QStringLiteral("NumeroReceita")).trimmed();
        novo.nomeMedico = x.valor(QStringLiteral("NomeMedico")).trimmed();
        novo.nomeComprador = x.valor(QStringLiteral("NomeComprador")).trimmed();
        novo.numeroDocumento = x.valor(QStringLiteral("NumeroDocumento")).trimmed();
        return std::nullopt;
    };
    // On cancel the values already in the row stay as they are.
    if (!d.mostra())
        return false;
    GravaDadosReceita(b, k, novo);
    return true;
}

} // namespace krav
