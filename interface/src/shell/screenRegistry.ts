import type { ComponentType } from 'react';
import type { RouteName } from './routes';

// The screens plug into the shell by route name; the shell itself knows none of them.
export type ScreenRegistry = Record<RouteName, ComponentType>;
