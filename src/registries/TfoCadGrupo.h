#pragma once
// "Cadastro de Grupos": product groups of the branch, each a range of
// classification codes. The grid lists the branch's groups in an order of
// the user's choosing; the edits work on the table, on the list's row.

#include "ui/cadastro_base.h"

class QComboBox;
class QLineEdit;

namespace krav {

ConfigCadastro configGrupo();

class GrupoLogica : public CadastroLogica {
public:
    explicit GrupoLogica(Banco* banco = nullptr);

    /// The order list's items: "CODIGO", "NOME", "CLASSIFICACAO".
    static QStringList ordens();
    /// Choosing an order: the list again in it, on its row; returns that
    /// row's value of the order's field (for the search edit).
    QString escolheOrdem(int i);
    int ordemEscolhida() const { return ordem_; }
    /// Moves the list by the typed text: "CODIGO" to the group of that code,
    /// the others to the first whose field begins with it (case counts).
    /// False when nothing matched (the list stays).
    bool pesquisaGrupo(const QString& texto);

protected:
    /// The branch's next code (its groups alone).
    void novoRegistro() override;

private:
    int ordem_ = 2;
};

class TfoCadGrupo : public FormCadastro {
    Q_OBJECT
public:
    explicit TfoCadGrupo(QWidget* parent = nullptr);

    GrupoLogica& grupo() { return static_cast<GrupoLogica&>(logica()); }
    QComboBox* ComboBox1;
    QLineEdit* Edit1;

protected:
    /// The edit panel shows only while a group is edited.
    void estadoMudou(bool editando) override;
};

} // namespace krav
