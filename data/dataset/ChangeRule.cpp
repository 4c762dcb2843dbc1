/*
 * Joins the flags of control, link, dataset and field into one answer; a missing dataset refuses
 * the change, a null field adds no restriction.
 */
#include "data/dataset/ChangeRule.h"

#include "data/dataset/TDataSet.h"
#include "data/dataset/TDataSource.h"
#include "data/dataset/TField.h"

namespace pe {

bool ControlMayChange(const TDataLink& link, bool controlReadOnly, const TField* field) noexcept
{
    const TDataSet* ds = link.DataSet();
    return !controlReadOnly && !link.ReadOnly() && ds && ds->Active() && ds->CanModify() &&
           !(field && field->ReadOnly());
}

}  // namespace pe
