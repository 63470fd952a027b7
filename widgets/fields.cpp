// Placeholder until the entry fields land.
#include "widgets/fields.h"

void DrawPathField(PathField& field) { field.Active = false; }
void DrawPasswordField(PasswordField& field) { field.Active = false; }
void NextField() {}
