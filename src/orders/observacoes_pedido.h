#pragma once
// The order's observation lines (at most six): "  Incluir", "Alterar",
// "Gravar" and "Cancelar" of the tab "Observações". During an edit only
// "Gravar" and "Cancelar" are usable.

namespace krav {

class TDMMovPed;

/// Most observation lines an order holds.
inline constexpr int MaximoObservacoesPedido = 6;

class ObservacoesPedido {
public:
    explicit ObservacoesPedido(TDMMovPed& dm) : dm_(dm) {}

    /// The lines of the current order header, opened.
    void abre();
    /// "  Incluir": a line appended with the header's key, or the message
    /// at six lines; true when a line is being entered.
    bool IncluirClick();
    /// "Alterar": the current line in edit (under its lock).
    bool AlterarClick();
    /// "Gravar": the line saved; false leaves it in edit.
    bool GravarClick();
    /// "Cancelar": the line's changes discarded.
    void CancelarClick();

    /// A line is being entered or altered.
    bool editando() const;
    /// Which buttons are usable now.
    struct Botoes {
        bool incluir, alterar, gravar, cancelar;
    };
    Botoes botoes() const;

private:
    TDMMovPed& dm_;
};

} // namespace krav
