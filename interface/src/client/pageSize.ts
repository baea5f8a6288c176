// A page is read up to the size that was asked for; what a service sends beyond it is dropped
// before any reader looks at it, so a page far larger than asked costs no more than a full one.
export function withinPageSize<T>(elements: readonly T[], pageSize: number): readonly T[] {
  return elements.length > pageSize ? elements.slice(0, Math.max(0, pageSize)) : elements;
}
