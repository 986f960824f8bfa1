// A component that redraws only when one of its props changed. (Preact's
// compat layer has memo, but it also hooks into every element the page
// creates.)

import { Component, h, type ComponentType, type FunctionComponent } from "preact";

export function pure<P extends object>(view: FunctionComponent<P>): ComponentType<P> {
  return class Pure extends Component<P> {
    static displayName = view.displayName ?? view.name;

    shouldComponentUpdate(next: P): boolean {
      const before = this.props as Record<string, unknown>;
      const after = next as Record<string, unknown>;
      const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
      for (const key of keys) if (before[key] !== after[key]) return true;
      return false;
    }

    render(props: P) {
      return h(view, props);
    }
  };
}
