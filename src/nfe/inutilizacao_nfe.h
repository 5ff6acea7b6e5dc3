#pragma once
// Number voiding: the NF-e manager is asked to void a number the series
// skipped ("Nfe_InutilizarCompleto"). This is the dialog's working part;
// TfoInutilizarNumeroNf only mirrors it.
//
// The voiding is booked to the firm's own registry row (client of the
// branch with the branch's CNPJ, system "0"), found or created when the
// dialog opens: the code counter `UltCod_Cli` of `Limitcod` is locked, the
// row looked for again (another station may have just made it), and the
// counter and the new row go in one transaction.

#include <QDate>
#include <QString>

namespace krav {

class InutilizacaoNfeLogica {
public:
    /// Opening: audit row, the hints from `NfeCfg`, the firm's row.
    InutilizacaoNfeLogica();

    // ---- the controls ----------------------------------------------------------
    QString eNumeroNf = QStringLiteral("0");
    QString eDataEntrada;  ///< "dd/mm/yyyy"; empty or blanks: none
    QString EDCLIFOR;
    QString eModelo, eSerie;
    QString ejustificativa = QStringLiteral("Sistema ERP pulou numeracao");
    QString dicaModelo = QStringLiteral("Digite o modelo da nota fiscal (atualmente 55)");
    QString dicaSerie = QStringLiteral("Digite a serie da nota fiscal (atualmente 1)");

    enum class Controle { Nenhum, Numero, Data, Modelo, Serie, Cliente, Justificativa };
    /// What "Confirmar" leaves: the control to focus after a refused value,
    /// or the dialog closes.
    struct Resultado {
        Controle foco = Controle::Nenhum;
        bool fecha = false;
    };
    /// "Confirmar": the values checked in order (the first refused one is
    /// told and focused); then, with the manager's configuration, the audit
    /// rows around "Nfe_InutilizarCompleto" and the outcome read back from
    /// the send table; without it, "Não foi encontrado aplicativo da nfe!".
    Resultado Confirmar();
    /// The manager wrote "Inutil." for the number after the last Confirmar.
    bool inutilizada = false;

    /// The firm's own registry code in branch `filial`, created when
    /// missing; 0 when the counter's row was not there or its lock given up.
    static int CodigoFirma(int filial);

    /// The justification rule its label states.
    static constexpr int MinimoJustificativa = 15;
    static constexpr int MaximoJustificativa = 255;
};

} // namespace krav
