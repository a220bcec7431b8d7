// The properties dialog of a candidate partition: its template id and the report list, shared with
// CScanPartitionPropertiesDlg.
#pragma once

#include "platform/ui/types/DlgTemplate.h"

namespace velta::res::scan_partition_properties {

inline constexpr int kId = 319;
inline constexpr int kList = 1172;

extern const velta::ui::DlgTemplate kTemplate;

}  // namespace velta::res::scan_partition_properties
