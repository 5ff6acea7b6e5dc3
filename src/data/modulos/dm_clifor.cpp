/*
 * Sets up the shared cursors and queries around the Clifor table and reacts to edits made through
 * them. TClifor leads: TCliFor2 and tSped_AlteraClifor follow it by master link, QFilhos by
 * parameters, and TFilhos follows QFilhos in turn. Starting an edit on TClifor stores the field
 * texts in antes_; after the post they are compared with the new row, and the old values that
 * differ go to tSped_AlteraClifor if logging was armed. Other handlers derive fields of the
 * children and municipality cursors.
 */
#include "data/modulos/dm_clifor.h"

#include "core/dialogos.h"

#include <QDate>

namespace krav {

namespace {
const QString kCliente = QStringLiteral("Filial;Cod_Clifor");
}

TDMClifor::TDMClifor()
{
    // Must come first: the column list for QFilhos is read from the catalogue further down.
    registraTabelasClifor();
    struct Nome {
        DataSet* ds;
        const char* nome;
    };
    for (const Nome& n : std::initializer_list<Nome>{
             {&TClifor, "TClifor"}, {&TCliFor2, "TCliFor2"}, {&QFilhos, "QFilhos"}, {&TFilhos, "TFilhos"},
             {&tSped_AlteraClifor, "tSped_AlteraClifor"}, {&TConceito, "TConceito"}, {&TLimitCod, "TLimitCod"},
             {&TVendedor, "TVendedor"}, {&TRegiao, "TRegiao"}, {&TBanco, "TBanco"}, {&TTranspor, "TTranspor"},
             {&TVencto, "TVencto"}, {&TCadCon, "TCadCon"}, {&TPraca, "TPraca"}, {&TPaises, "TPaises"},
             {&tbMunic, "tbMunic"}, {&Tclprvend, "Tclprvend"}, {&QClprvend, "QClprvend"}, {&QVende, "QVende"},
             {&QNivel2, "QNivel2"}, {&Query1, "Query1"}, {&Query2, "Query2"}, {&Query3, "Query3"},
             {&Query4, "Query4"}, {&Query5, "Query5"}, {&Query6, "Query6"}, {&Query7, "Query7"},
             {&Query8, "Query8"}, {&Query9, "Query9"}, {&Query10, "Query10"}})
        n.ds->Name = QString::fromLatin1(n.nome);

    indiceInicial(TClifor, QStringLiteral("Nome do Cliente/Fornecedo"));
    // With LookupDataSet set, lookupNaTabela takes the table name and the connection from
    // TConceito, not from LookupTable.
    TClifor.AdicionaLookup(QStringLiteral("NomeConc"), TipoCampo::String, 20, QStringLiteral("Cod_Conc"), QString(),
                           QStringLiteral("Cod_Conc"), QStringLiteral("DESC_CONC"))
        .lookup().LookupDataSet = &TConceito;
    TClifor.BeforeEdit = [this](DataSet& d) { TCliforBeforeEdit(d); };
    TClifor.AfterPost = [this](DataSet& d) { TCliforAfterPost(d); };

    ordemInicial(TCliFor2, kCliente);
    TCliFor2.SetMasterSource(&TClifor, kCliente);
    ordemInicial(tSped_AlteraClifor, kCliente);
    tSped_AlteraClifor.SetMasterSource(&TClifor, kCliente);

    // The children query reads every field of the table but the sex, which
    // only the editing cursor shows.
    QStringList colunas;
    // Taking the names from the catalogue lets a column added to the FILHOS layout reach the query
    // without a change here.
    for (const auto& c : Catalogo::global().obtem(QStringLiteral("FILHOS")).campos)
        if (c.nome.compare(QLatin1String("Sexo"), Qt::CaseInsensitive) != 0)
            colunas << c.nome;
    // The parameter names must equal field names of TClifor: ParametrosDoMestre fills them by
    // name, and one without a matching field gets an invalid value.
    QFilhos.SetSQL(QStringLiteral("SELECT %1 FROM Filhos WHERE Filial = :Filial AND Cod_Clifor = :Cod_Clifor ORDER BY Numero")
                       .arg(colunas.join(QStringLiteral(", "))));
    garanteTabelasAoAbrir(QFilhos, {QStringLiteral("Filhos")});
    QFilhos.AdicionaCalculado(QStringLiteral("cbBatismo"), TipoCampo::Boolean);
    // The link works only while this object lives, so ligacoes_ owns it for as long as the module
    // stands.
    ligacoes_.push_back(std::make_unique<ParametrosDoMestre>(QFilhos, TClifor));
    ordemInicial(TFilhos, QStringLiteral("Filial;Cod_Clifor;Numero"));
    // Numero is part of the link, so TFilhos follows the very child QFilhos stands on, not the
    // whole set of the client's children.
    TFilhos.SetMasterSource(&QFilhos, QStringLiteral("Filial;Cod_Clifor;Numero"));
    TFilhos.BeforePost = [this](DataSet& d) { TFilhosBeforePost(d); };

    indiceInicial(TPraca, QStringLiteral("Nome"));
    tbMunic.AdicionaCalculado(QStringLiteral("CalcCep"), TipoCampo::String, 10);
    tbMunic.OnCalcFields = [this](DataSet& d) { tbMunicCalcFields(d); };

    QNivel2.SetSQL(QStringLiteral("SELECT * FROM Estniv2 WHERE Filial = :CodFil ORDER BY Descric2"));
    QVende.SetSQL(QStringLiteral("SELECT * FROM Vendedor WHERE Filial = :CodFil AND Cod_Vende < 100 ORDER BY Nome_Vende"));
    // These are inner joins: a Clprvend row without its match in Estniv2 or in Vendedor does not
    // show up.
    QClprvend.SetSQL(QStringLiteral(
        "SELECT C.Filial, C.Cod_Clifor, C.Nivel2, C.Cod_Vende, N.Descric2, V.Nome_Vende FROM Clprvend C "
        "JOIN Estniv2 N ON N.Filial = C.Filial AND N.Nivel2 = C.Nivel2 "
        "JOIN Vendedor V ON V.Filial = C.Filial AND V.Cod_Vende = C.Cod_Vende "
        "WHERE C.Filial = :CodFil AND C.Cod_Clifor = :CodCli ORDER BY C.Nivel2, V.Nome_Vende"));
    garanteTabelasAoAbrir(QVende, {QStringLiteral("Vendedor")});
    garanteTabelasAoAbrir(QClprvend, {QStringLiteral("Clprvend"), QStringLiteral("Vendedor")});
    // The place in this array gives the level number, not the query's own name: level 5 is Query6
    // but level 6 is Query8, because Query7 holds the UPDATE below. Reordering the entries would
    // change which Conniv table each query reads.
    Query* niveis[] = {&Query2, &Query3, &Query4, &Query5, &Query6, &Query8, &Query9, &Query10};
    for (int n = 1; n <= 8; ++n)
        niveis[n - 1]->SetSQL(QStringLiteral("SELECT Nivel%1, Descric%1 FROM Conniv%1 WHERE Filial = :Filial ORDER BY Descric%1").arg(n));
    // Only rows with a null Ativo are touched, so running it again leaves values already set as
    // they are.
    Query7.SetSQL(QStringLiteral("UPDATE Clifor SET Ativo = :Ativo WHERE Ativo IS NULL"));
    Query7.ParamByName(QStringLiteral("Ativo"), true);
}

// The links' destructors call TClifor to leave its observers. Clearing them in the body, before
// any member is destroyed, keeps this independent of the order in which the members are declared.
TDMClifor::~TDMClifor() { ligacoes_.clear(); }

// Stores the texts that TCliforAfterPost compares against. CGC is sorted by length: 14 characters
// go to cnpj and leave cpf empty, any other length goes to cpf and leaves cnpj empty.
void TDMClifor::TCliforBeforeEdit(DataSet& ds)
{
    const QString cgc = ds["CGC"].DisplayText();
    antes_.bairro = ds["BAIRRO"].DisplayText();
    antes_.cnpj = cgc.size() == 14 ? cgc : QString();
    antes_.cpf = cgc.size() == 14 ? QString() : cgc;
    antes_.codPais = ds["Cod_Pais"].DisplayText();
    antes_.codMunicipio = ds["CodMunicipio"].DisplayText();
    antes_.complemento = ds["COMPLEMENTO"].DisplayText();
    antes_.endereco = ds["ENDERECO"].DisplayText();
    antes_.inscEst = ds["INSC_EST"].DisplayText();
    antes_.nome = ds["NOME"].DisplayText();
    antes_.numero = ds["NUMERO"].DisplayText();
    antes_.suframa = ds["InscSuframa"].DisplayText();
}

// Writes the former values of changed fields, not the new ones, to the log. The flag is cleared
// when nothing changed, after a successful log post and on a caught std::exception, so it must be
// armed again for each post to be logged.
void TDMClifor::TCliforAfterPost(DataSet& ds)
{
    if (!LogAlteracaoClienteArmado)
        return;
    Table& log = tSped_AlteraClifor;
    try {
        struct Mudanca {
            const char* campoLog;
            QString antigo;
        };
        std::vector<Mudanca> mudancas;
        auto compara = [&](const char* campo, const char* campoLog, const QString& antigo) {
            // Both sides are DisplayText, as in the snapshot; comparing with another form of the
            // value could report changes that did not happen.
            if (ds[QString::fromLatin1(campo)].DisplayText() != antigo)
                mudancas.push_back({campoLog, antigo});
        };
        compara("BAIRRO", "Bairro", antes_.bairro);
        const QString cgc = ds["CGC"].DisplayText();
        // The new length picks the log column: 14 characters are compared with the former cnpj, 1
        // to 13 with the former cpf. An empty CGC adds nothing.
        if (cgc.size() == 14 && cgc != antes_.cnpj)
            mudancas.push_back({"Cnpj", antes_.cnpj});
        else if (!cgc.isEmpty() && cgc.size() < 14 && cgc != antes_.cpf)
            mudancas.push_back({"Cpf", antes_.cpf});
        compara("Cod_Pais", "Cod_Pais", antes_.codPais);
        compara("CodMunicipio", "CodMunic", antes_.codMunicipio);
        compara("COMPLEMENTO", "Complemento", antes_.complemento);
        compara("ENDERECO", "Endereco", antes_.endereco);
        compara("INSC_EST", "Ie", antes_.inscEst);
        compara("NOME", "Nome", antes_.nome);
        compara("NUMERO", "Numero", antes_.numero);
        compara("InscSuframa", "Suframa", antes_.suframa);
        if (mudancas.empty()) {
            LogAlteracaoClienteArmado = false;
            return;
        }

        if (!log.Active())
            log.Open();
        const QDate hoje = QDate::currentDate();
        const QVariant filial = ds["Filial"].Value();
        const QVariant codigo = ds["Cod_Clifor"].Value();
        // The search is by client and day, so a later post on the same day edits the row found,
        // and columns not changed this time keep what they held.
        if (log.Locate(QStringLiteral("Filial;Cod_Clifor;Dt_Altera"), QVariantList{filial, codigo, hoje}))
            log.Edit();
        else
            log.Append();
        log["Filial"].SetValue(filial);
        log["Cod_Clifor"].SetValue(codigo);
        log["AnoMes"].SetAsString(hoje.toString(QStringLiteral("yyyy_MM")));
        log["Dt_Altera"].SetAsDate(hoje);
        // An old value that was blank is written as "Vazio", which tells it apart from a column
        // whose field did not change.
        for (const auto& m : mudancas)
            log[QString::fromLatin1(m.campoLog)].SetAsString(m.antigo.isEmpty() ? QStringLiteral("Vazio") : m.antigo);
        log.Post();
        LogAlteracaoClienteArmado = false;
    } catch (const std::exception& e) {
        // The client's row is already posted at this point, so a failed log is only shown to the
        // user and not thrown on to the caller.
        LogAlteracaoClienteArmado = false;
        // A half-written log row must not ride along with the next post.
        try {
            log.Cancel();
        } catch (...) {
        }
        // ErroBanco carries its own message text; other exceptions offer only what().
        const auto* eb = dynamic_cast<const ErroBanco*>(&e);
        dialogos().mostra(QStringLiteral("Falha na gravação do log de alteração de clientes/fornecedores p/ registro 0175 do sped!\r\r")
                          + (eb ? eb->mensagem() : QString::fromStdString(e.what())));
    }
}

// Makes each mark follow its date, whatever was typed in the mark itself. With PC_DATA filled,
// PRIM_COMUN becomes "S"; with it null, the mark is emptied and PC_LOCAL and PC_IGREJA are
// cleared.
void TDMClifor::TFilhosBeforePost(DataSet& ds)
{
    if (ds.State() != dsInsert && ds.State() != dsEdit)
        return;
    struct Sacramento {
        const char* data;
        const char* marca;
        const char* local;
        const char* igreja;
    };
    for (const Sacramento& s : {Sacramento{"BT_DATA", "BATISMO", "BT_LOCAL", "BT_IGREJA"},
                                Sacramento{"PC_DATA", "PRIM_COMUN", "PC_LOCAL", "PC_IGREJA"},
                                Sacramento{"CR_DATA", "CRISMA", "CR_LOCAL", "CR_IGREJA"}}) {
        const bool temData = !ds[QString::fromLatin1(s.data)].IsNull();
        ds[QString::fromLatin1(s.marca)].SetAsString(temData ? QStringLiteral("S") : QString());
        if (!temData) {
            ds[QString::fromLatin1(s.local)].Clear();
            ds[QString::fromLatin1(s.igreja)].Clear();
        }
    }
}

void TDMClifor::tbMunicCalcFields(DataSet& ds)
{
    // CoCep "12345" with InFaixa "7" gives "12345-007"; an empty InFaixa gives "12345-", with no
    // zeros made up.
    const QString faixa = ds["InFaixa"].AsString();
    ds["CalcCep"].SetAsString(ds["CoCep"].AsString() + QLatin1Char('-')
                              + (faixa.isEmpty() ? QString() : faixa.rightJustified(3, QLatin1Char('0'))));
}

TDMClifor& DMClifor() { return modulo<TDMClifor>(); }

// References obtained from DMClifor() are dangling after this; the next call to it builds a new
// module.
void liberaDMClifor() { liberaModulo<TDMClifor>(); }

} // namespace krav
