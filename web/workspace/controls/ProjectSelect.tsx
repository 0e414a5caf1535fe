import { useId } from "react";
import { translate, type WorkProject } from "../../shared";
import { Select } from "./Select";

/** The project drop-down of the work and notes pages; nothing while there are no projects. */
export function ProjectSelect({
  projects,
  value,
  onChange,
  disabled,
  label,
}: {
  projects: readonly Pick<WorkProject, "id" | "name">[] | null | undefined;
  value: string | null;
  onChange: (projectId: string) => void;
  disabled?: boolean;
  label: string;
}) {
  const id = useId();
  if (!projects || projects.length === 0) return null;
  const options = [{ value: "", label: translate("No project") }, ...projects.map((p) => ({ value: p.id, label: p.name }))];
  return (
    <Select
      id={id}
      className="project-select"
      icon="folder"
      label={label}
      value={value ?? ""}
      options={options}
      onChange={onChange}
      disabled={disabled}
    />
  );
}
